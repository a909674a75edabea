// A child process for the tests of the process runner and of what starts servers: it does
// what its arguments say, so a test sees exactly what reached it.
//
//   fakeprocess args [A...]      each argument on a line of standard output
//   fakeprocess cwd              the working folder
//   fakeprocess env NAME         the variable's value, or "<unset>"
//   fakeprocess streams OUT ERR  OUT on standard output, ERR on standard error
//   fakeprocess exit N           ends with exit code N
//   fakeprocess hang             never ends

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const char* mode = argv[1];
    if (std::strcmp(mode, "args") == 0) {
        for (int i = 2; i < argc; ++i)
            std::printf("%s\n", argv[i]);
        return 0;
    }
    if (std::strcmp(mode, "cwd") == 0) {
        std::printf("%s\n", std::filesystem::current_path().string().c_str());
        return 0;
    }
    if (std::strcmp(mode, "env") == 0 && argc == 3) {
        const char* value = std::getenv(argv[2]);
        std::printf("%s\n", value ? value : "<unset>");
        return 0;
    }
    if (std::strcmp(mode, "streams") == 0 && argc == 4) {
        std::fputs(argv[2], stdout);
        std::fputs(argv[3], stderr);
        return 0;
    }
    if (std::strcmp(mode, "exit") == 0 && argc == 3)
        return std::atoi(argv[2]);
    if (std::strcmp(mode, "hang") == 0) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return 2;
}
