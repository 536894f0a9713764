/*
 * Builds the errors that end a command and maps status codes to text. OleCheck is the link between
 * the two: it takes a status, asks StatusText for a sentence and throws it inside an EOleError, so
 * callers can wrap a control call in one line.
 */
#include <velmora/flash/Exception.h>

#include <cstdint>

namespace velmora::flash {

// The parameter is moved away first, so the UTF-8 copy is made from m_message, which is declared
// earlier and therefore already set.
Exception::Exception(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toStdString())
{
}

EOleError::EOleError(com::HResult code, const QString& message)
    : Exception(message)
    , m_code(code)
{
}

QString StatusText(com::HResult code)
{
    switch (code) {
    case com::kNotImplemented:
        return QStringLiteral("Not implemented");
    case com::kNoInterface:
        return QStringLiteral("No such interface supported");
    case com::kPointer:
        return QStringLiteral("Invalid pointer");
    case com::kFail:
        return QStringLiteral("Unspecified error");
    case com::kUnexpected:
        return QStringLiteral("Catastrophic failure");
    case com::kInvalidArg:
        return QStringLiteral("The parameter is incorrect");
    case com::kOutOfMemory:
        return QStringLiteral("Not enough memory resources are available to complete this operation");
    case com::kMemberNotFound:
        return QStringLiteral("Member not found");
    case com::kTypeMismatch:
        return QStringLiteral("Type mismatch");
    case com::kClassNotRegistered:
        return QStringLiteral("Class not registered");
    case com::kClassNotAvailable:
        return QStringLiteral("Class not available");
    case com::kRegistrationFailed:
        return QStringLiteral("Registration failed");
    default:
        // The unsigned cast avoids a minus sign, and padding keeps eight digits: code 5 gives
        // "Error 0x00000005".
        return QStringLiteral("Error 0x%1")
            .arg(QString::number(static_cast<std::uint32_t>(code), 16).toUpper().rightJustified(8, QLatin1Char('0')));
    }
}

void OleCheck(com::HResult code, const char* call)
{
    if (com::Failed(code)) {
        // Both placeholders are filled in one arg() call: kFail from "Play" gives "Shockwave Flash
        // Object, Play: Unspecified error".
        throw EOleError(code, QStringLiteral("Shockwave Flash Object, %1: %2")
                                  .arg(QString::fromLatin1(call), StatusText(code)));
    }
}

}
