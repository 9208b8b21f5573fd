#include "window/ProgramTitle.h"

namespace window {

std::string programTitle(const std::string& programFilePath)
{
    const std::size_t cut = programFilePath.find_last_of("/\\");
    std::string name = programFilePath.substr(cut == std::string::npos ? 0 : cut + 1);
    name = name.substr(0, name.find('.'));
    // Letters are ASCII in the name; other bytes stay as they are.
    for (std::size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z') name[i] = char(name[i] - 'A' + 'a');
    return name;
}

std::string failureText(const std::string& message)
{
    // The last character, not the last byte: a UTF-8 letter sorts after "." too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

} // namespace window
