#include "ui/form/exception_text.h"

#include <exception>
#include <string_view>

#include "engine/errors.h"

namespace varnel {

std::string CurrentExceptionMessage() {
    try {
        throw;
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

std::string ExceptionBoxText(const std::string& message) {
    // The wide signs that end a Chinese sentence or clause, as "!", ")", "," and "." do an
    // English one, in the program's encoding of its texts.
    for (const std::string_view ending : {"。", "！", "）", "，"}) {
        if (message.ends_with(ending)) {
            return message;
        }
    }
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}

}  // namespace varnel
