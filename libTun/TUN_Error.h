#pragma once

#include <string>
#include <string_view>

namespace TUN {

// The text of the last error of a reader; empty while there is none.
class CErr {
public:
    virtual ~CErr() = default;
    CErr() = default;
    CErr(const CErr&) = default;
    CErr& operator=(const CErr&) = default;

    std::string text;
};

// Base of every reader: holds its error record. Readers return the result of setError,
// so "no error so far" and "success" are one test.
class CErrBase {
public:
    virtual ~CErrBase() = default;
    CErrBase() = default;
    CErrBase(const CErrBase&) = default;
    CErrBase& operator=(const CErrBase&) = default;

    // With line >= 0 the text becomes "Line <line>: <message>"; with line < 0 the message is
    // appended without prefix. Returns true when the resulting text is empty.
    bool setError(std::string_view message, long line = -1);
    const std::string& getError() const { return m_err.text; }
    bool hasError() const { return !m_err.text.empty(); }
    void clearError() { m_err.text.clear(); }

private:
    CErr m_err;
};

} // namespace TUN
