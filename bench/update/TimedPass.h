#pragma once
// The update pass as the product runs it, without a window: a fixed tax code,
// no progress, never stopped; timed from its start to its commit, and from the
// start of its writing to its commit (how long it holds changed rows).
#include "BenchSettings.h"

#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"

#include <functional>

namespace update_bench {

// The session must be connected; throws when the pass does not complete.
// `beforeWriting` runs between the pass's read and its writing, off the clock.
RunResult runTimedPass(firebird::DatabaseSession& session,
                       const std::function<void()>& beforeWriting = {});

}  // namespace update_bench
