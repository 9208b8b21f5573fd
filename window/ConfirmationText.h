#pragma once
// The question before "Execute" changes prices: the change it will make, and
// a warning where the change is probably not the one meant, when "No" is the
// safe default. Toolkit-free: any window shows it.
//   Are you sure you want to proceed the update ?
//   Database folder: C:\Store\Db
//   Tax code 1, XJ series
//   6% -> 70%
//   The new rate differs from the old one by 64 points (6% -> 70%): check that it is the rate meant.
#include <string>

namespace window {

struct ChangeEntries {
    std::string folder;  // as the window shows them (UTF-8)
    std::string taxCode; // "1" to "9", empty when none is chosen
    bool xjSeries = false;
    std::string oldRate;
    std::string newRate;
};

struct Confirmation {
    std::string text;
    bool noIsDefault = false;  // a warning was given
};

// The rates are not checked yet when this is asked: entries that are no
// rate are shown trimmed, as typed, and draw no warning (validation's
// messages follow).
Confirmation confirmationOf(const ChangeEntries& entries);

} // namespace window
