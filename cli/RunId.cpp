#include "cli/RunId.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <regex>

#include "platform/RandomName.h"

namespace cli {
namespace {

constexpr std::size_t kRandomPart = 8;

}  // namespace

journal::RunStamp newRun()
{
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const sys_days day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(floor<seconds>(now - day));
    std::string random = platform::randomName(kRandomPart);
    // Lower case: read out over the phone, typed on any keyboard.
    std::transform(random.begin(), random.end(), random.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    char id[64];
    std::snprintf(id, sizeof id, "%04d%02u%02uT%02d%02d%02lldZ-%s", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()), random.c_str());
    return {id, journal::journalTime(now)};
}

bool isRunId(const std::string& text)
{
    static const std::regex form("[0-9]{8}T[0-9]{6}Z-[0-9a-z]{8}");
    return std::regex_match(text, form);
}

}  // namespace cli
