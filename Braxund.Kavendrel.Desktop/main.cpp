#include "Braxund.Kavendrel.Desktop/Program.h"

int main(int argc, char* argv[])
{
    return Ferolin::Kavendrel::Desktop::Program::Main(argc, argv);
}
