/*
 * Builds the error text shared by the readers; an empty message changes nothing and merely reports
 * the state.
 */
#include "TUN_Error.h"

namespace TUN {

bool CErrBase::setError(std::string_view message, long line)
{
    if (!message.empty()) {
        if (line >= 0)
            m_err.text = "Line " + std::to_string(line) + ": " + std::string(message);
        else
            m_err.text += message;
    }
    return m_err.text.empty();
}

} // namespace TUN
