/*
 * Turns a VK_ERR_* code and the SDK's English sentence into what the window shows. A fixed table
 * maps each listed code to an English sentence marked for translation. errorSentence translates
 * that sentence or falls back to a numbered one, and failureReason decides whether it or the SDK's
 * sentence leads. lastFailureReason feeds in the calling thread's last error. Whether the window
 * counts as translated is judged sentence by sentence in translationOf, which compares the
 * translation with the English text.
 */
#include "ErrorSentences.h"

#include <QCoreApplication>

#include <iterator>

#include "vkprinter.h"

namespace {

constexpr const char* kContext = "ErrorSentences";
// For a code newer than the table.
constexpr const char* kUnknownCode =
    QT_TRANSLATE_NOOP("ErrorSentences", "The call failed (error %1).");

// One table row: a code and its English sentence, which also serves as the translation key.
struct Sentence {
    int code;
    const char* text;
};

// Said without the particulars the SDK's sentence carries beside it (host, path, counts).
const Sentence kSentences[] = {
    {VK_ERR_INVALID_ARGUMENT,
     QT_TRANSLATE_NOOP("ErrorSentences", "The call was given a value it cannot take.")},
    {VK_ERR_INVALID_HANDLE, QT_TRANSLATE_NOOP("ErrorSentences", "The port is not open.")},
    {VK_ERR_TOO_MANY_HANDLES,
     QT_TRANSLATE_NOOP("ErrorSentences", "Too many ports are open at once.")},
    {VK_ERR_NOT_FOUND,
     QT_TRANSLATE_NOOP("ErrorSentences", "The device, file or printer does not exist.")},
    {VK_ERR_PERMISSION_DENIED,
     QT_TRANSLATE_NOOP("ErrorSentences", "You may not open this device, file or queue.")},
    {VK_ERR_BUSY, QT_TRANSLATE_NOOP("ErrorSentences", "The device is in use by another program.")},
    {VK_ERR_SETTING_NOT_SUPPORTED,
     QT_TRANSLATE_NOOP("ErrorSentences", "The device or system cannot use this serial setting.")},
    {VK_ERR_CONNECTION_REFUSED,
     QT_TRANSLATE_NOOP("ErrorSentences",
                       "The printer refused the connection: nothing listens on its port.")},
    {VK_ERR_TIMED_OUT, QT_TRANSLATE_NOOP("ErrorSentences", "The printer did not answer in time.")},
    {VK_ERR_UNREACHABLE,
     QT_TRANSLATE_NOOP("ErrorSentences", "The printer's network cannot be reached.")},
    {VK_ERR_HOST_UNKNOWN, QT_TRANSLATE_NOOP("ErrorSentences", "The printer's host name is unknown.")},
    {VK_ERR_CONNECTION_CLOSED,
     QT_TRANSLATE_NOOP("ErrorSentences", "The printer closed the connection or was unplugged.")},
    {VK_ERR_SPOOLER_NOT_RUNNING,
     QT_TRANSLATE_NOOP("ErrorSentences", "The print spooler cannot be reached.")},
    {VK_ERR_QUEUE_UNKNOWN,
     QT_TRANSLATE_NOOP("ErrorSentences", "The spooler has no printer queue of that name.")},
    {VK_ERR_QUEUE_NOT_ACCEPTING,
     QT_TRANSLATE_NOOP("ErrorSentences", "The printer queue does not take jobs.")},
    {VK_ERR_WRITE_INCOMPLETE,
     QT_TRANSLATE_NOOP("ErrorSentences", "Only part of the data reached the printer in time.")},
    {VK_ERR_NO_REPLY,
     QT_TRANSLATE_NOOP("ErrorSentences", "The printer did not answer the query in time.")},
    {VK_ERR_IO, QT_TRANSLATE_NOOP("ErrorSentences", "Reading from or writing to the port failed.")},
    {VK_ERR_NOT_SUPPORTED, QT_TRANSLATE_NOOP("ErrorSentences", "This kind of port cannot do that.")},
    {VK_ERR_CANCELLED, QT_TRANSLATE_NOOP("ErrorSentences", "The operation was cancelled.")},
    {VK_ERR_OUTCOME_UNKNOWN,
     QT_TRANSLATE_NOOP("ErrorSentences",
                       "The spooler did not confirm the job: check the queue before printing "
                       "again.")},
    {VK_ERR_ENCODING,
     QT_TRANSLATE_NOOP("ErrorSentences", "The printer's encoding cannot hold this text.")},
    {VK_ERR_OUT_OF_MEMORY, QT_TRANSLATE_NOOP("ErrorSentences", "Memory ran out.")},
};

// Linear search of the table; returns null for a code that is not listed.
const char* sourceSentence(int code)
{
    for (const Sentence& s : kSentences)
        if (s.code == code)
            return s.text;
    return nullptr;
}

}  // namespace

QString FailureReason::lines() const
{
    // An empty detail adds no trailing line break.
    return detail.isEmpty() ? sentence : sentence + QLatin1Char('\n') + detail;
}

QString errorSentence(int code)
{
    if (const char* text = sourceSentence(code))
        return QCoreApplication::translate(kContext, text);
    // An unlisted code N gives "The call failed (error N)." in the catalogue's language.
    return QCoreApplication::translate(kContext, kUnknownCode).arg(code);
}

FailureReason failureReason(int code, const QString& sdkSentence)
{
    // No failure gives both texts empty, which presentWriteFailed reads as nothing recorded.
    if (code == VK_ERR_NONE)
        return {};
    const char* source = sourceSentence(code);
    // The check uses the code's own sentence, or the numbered fallback for an unlisted code, so an
    // unknown code counts as translated when the fallback is.
    const bool translated = !translationOf(kContext, source ? source : kUnknownCode).isEmpty();
    if (!translated)
        return {sdkSentence.isEmpty() ? errorSentence(code) : sdkSentence, QString()};
    // Translated: the window's sentence leads and the SDK's sentence follows as the detail, which
    // may itself be empty.
    return {errorSentence(code), sdkSentence};
}

FailureReason lastFailureReason()
{
    // Code and text both come from the calling thread's last failure, so they must be read before
    // any other SDK call.
    const int code = Port_GetLastError();
    return failureReason(code, QString::fromUtf8(Port_GetLastErrorText()));
}

QString translationOf(const char* context, const char* english)
{
    const QString translated = QCoreApplication::translate(context, english);
    // No catalogue, no entry, and a translation equal to the English all come back as the English
    // text, so all three give an empty result.
    return translated == QLatin1String(english) ? QString() : translated;
}
