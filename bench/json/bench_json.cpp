// Writes and reads a settings object of 10,000 content entries through the contract and,
// in the same run, the same data through nlohmann::ordered_json's own dump and parse.
// Prints both times and their ratio; the contract should be no slower (ratio <= 1.0).

#include "Ferolin.Kavendrel/AppJsonSerializerContext.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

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

template <class F> double bestOf(int rounds, F&& f)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main()
{
    const auto settings = makeSettings(10'000);
    const auto json = toNlohmann(settings);
    std::size_t sink = 0;

    const double ours = bestOf(20, [&] {
        const std::string text = AppJsonSerializerContext::Serialize(settings, AppJsonSerializerContext::FileOptions());
        const auto back = AppJsonSerializerContext::Deserialize<Models::SettingData>(text,
            AppJsonSerializerContext::RegistryDefaults());
        sink += text.size() + back->ContentList->size();
    });
    const double theirs = bestOf(20, [&] {
        const std::string text = json.dump(2);
        const auto back = nlohmann::ordered_json::parse(text);
        sink += text.size() + back["ContentList"].size();
    });

    std::printf("contract  write+read: %8.2f ms\n", ours);
    std::printf("nlohmann  dump+parse: %8.2f ms\n", theirs);
    std::printf("ratio (contract / nlohmann): %.2f  [%zu]\n", ours / theirs, sink % 10);
    return 0;
}
