// Writes and reads a settings object of 10,000 content entries through the contract and,
// in the same run, the same data through nlohmann::ordered_json's own dump and parse. The
// rounds take turns (one of ours, one of theirs, the order swapped every round), so a noisy
// moment hits both sides; the ratio is the median of the rounds' own ratios. The contract
// should be no slower (ratio <= 1.0).
//   bench_json [ROUNDS]

#include "Ferolin.Kavendrel/AppJsonSerializerContext.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Ferolin::Kavendrel;
using Clock = std::chrono::steady_clock;

namespace {

Models::SettingData makeSettings(int entries)
{
    Models::SettingData s;
    for (int i = 0; i < entries; ++i)
        s.ContentList->push_back({i, "Content title " + std::to_string(i), "icon_" + std::to_string(i) + ".png"});
    return s;
}

nlohmann::ordered_json toNlohmann(const Models::SettingData& s)
{
    nlohmann::ordered_json j;
    j["DevFlag"] = s.DevFlag;
    j["DevServer"] = *s.DevServer;
    j["ZelServer"] = *s.ZelServer;
    j["UserServer"] = *s.UserServer;
    j["ScanServer"] = *s.ScanServer;
    auto& list = j["ContentList"] = nlohmann::ordered_json::array();
    for (const auto& e : *s.ContentList)
        list.push_back({{"Item1", e.Item1}, {"Item2", *e.Item2}, {"Item3", *e.Item3}});
    return j;
}

template <class F> double timeMs(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    const auto settings = makeSettings(10'000);
    const auto json = toNlohmann(settings);
    std::size_t sink = 0;

    const auto runOurs = [&] {
        const std::string text = AppJsonSerializerContext::Serialize(settings, AppJsonSerializerContext::FileOptions());
        const auto back = AppJsonSerializerContext::Deserialize<Models::SettingData>(text,
            AppJsonSerializerContext::RegistryDefaults());
        sink += text.size() + back->ContentList->size();
    };
    const auto runTheirs = [&] {
        const std::string text = json.dump(2);
        const auto back = nlohmann::ordered_json::parse(text);
        sink += text.size() + back["ContentList"].size();
    };
    runOurs(); // warm both before the first timed round
    runTheirs();

    std::vector<double> ours, theirs, ratios;
    for (int r = 0; r < rounds; ++r) {
        double a = 0, b = 0;
        if (r % 2 == 0) {
            a = timeMs(runOurs);
            b = timeMs(runTheirs);
        } else {
            b = timeMs(runTheirs);
            a = timeMs(runOurs);
        }
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(a / b);
    }

    std::printf("rounds: %d, interleaved\n", rounds);
    std::printf("contract  write+read: median %8.2f ms, min %8.2f ms\n", median(ours), *std::min_element(ours.begin(), ours.end()));
    std::printf("nlohmann  dump+parse: median %8.2f ms, min %8.2f ms\n", median(theirs),
                *std::min_element(theirs.begin(), theirs.end()));
    std::printf("ratio (contract / nlohmann), median of the rounds: %.2f (lowest %.2f, highest %.2f)  [%zu]\n",
                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), sink % 10);
    return 0;
}
