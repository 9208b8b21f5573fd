#pragma once
// What the window tells the operator once a pass has ended without failing:
//   changed 1,234 prices                 -> "Update Completed"
//   changed 1,230, found 4 done already  -> "Update Completed\n1,230 prices changed; 4 already had this change,
//                                            made by another update"
//   changed none, found 1,234 done       -> "These prices already had this change, made by another update
//                                            (1,234 prices). Nothing was changed."
#include <string>

#include "update/UpdatePass.h"

namespace window {

std::string passOutcomeText(const update::PassReport& report);

} // namespace window
