#pragma once
// Errors that end a running command. A command or event handler catches
// nothing itself; the error travels up to the application's general error
// report, which shows Message() and carries on with the next event.

#include <velmora/contract/Com.h>

#include <QString>

#include <exception>
#include <string>

namespace velmora::flash {

class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A call on the control that the control reported as failed.
class EOleError : public Exception {
public:
    EOleError(com::HResult code, const QString& message);

    com::HResult ErrorCode() const { return m_code; }

private:
    com::HResult m_code;
};

// Throws EOleError when `code` is a failure; `call` names the failed call.
void OleCheck(com::HResult code, const char* call);

// A readable sentence for a status code, e.g. "Unspecified error".
QString StatusText(com::HResult code);

}
