#pragma once

#include <string>
#include <string_view>

namespace ombrix {

/// Channel lists and file names come in any encoding; captions and dialogs need UTF-8.
/// Every byte that is not part of a UTF-8 sequence is taken for Latin-1.
std::string toValidUtf8(std::string_view bytes);

}  // namespace ombrix
