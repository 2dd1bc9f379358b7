// The text of the exception box, the same in both windows.
#pragma once

#include <string>

namespace varnel {

// The message of the exception being handled; call only from a catch block.
std::string CurrentExceptionMessage();

// The text of the exception box: "." is appended when the message is not empty and its last
// byte has a higher code than '.' (letters, digits, ':' and every byte of a Chinese character
// in UTF-8 or GBK); "!", ")", ",", "-", "." and spaces end it unchanged, and so do the wide
// "。", "！", "）" and "，" of a Chinese text (a system message such as "找不到文件。").
std::string ExceptionBoxText(const std::string& message);

}  // namespace varnel
