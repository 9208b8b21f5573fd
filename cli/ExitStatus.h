#pragma once
// The program's exit statuses, as the manual page lists them.

namespace cli {

enum ExitStatus : int {
    kSuccess = 0,
    kFailed = 1,       // nothing done, or at least one store failed
    kUsage = 2,        // bad arguments or settings; nothing was connected
    kPartlyRestored = 3,  // revert: some rows had changed since and were left alone
    kSkipped = 4,      // preview, apply: nothing failed, but some stores already had the change (or
                       // were having it made); revert: every price already held its old value
                       // (revert --run: or another program was reverting the store)
    kInterrupted = 130,  // Ctrl-C or SIGTERM, as shells expect after SIGINT
};

}  // namespace cli
