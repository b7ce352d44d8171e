// Why an SDK call failed, as the window tells the operator. The SDK's sentences are English and
// name the particular port, file or byte count; a translated window leads with its own sentence
// for the VK_ERR_* code and keeps the SDK's sentence as the detail, so nothing specific is lost.
// The one table of those sentences lives in ErrorSentences.cpp.
#ifndef ERRORSENTENCES_H
#define ERRORSENTENCES_H

#include <QString>

struct FailureReason {
    QString sentence;  // shown first; empty when no call has failed
    QString detail;    // the SDK's own sentence when sentence is a translation; else empty

    // The sentence, then the detail on a line of its own when there is one.
    QString lines() const;
};

// The window's sentence for a VK_ERR_* code, translated when a catalogue is installed (context
// "ErrorSentences"). A code the table does not know still gets a sentence, with its number.
QString errorSentence(int code);

// code and sdkSentence as Port_GetLastError and Port_GetLastErrorText gave them. An untranslated
// window shows the SDK's sentence alone: it already is in the operator's language.
FailureReason failureReason(int code, const QString& sdkSentence);

// The calling thread's last failure: read it right after the call that failed.
FailureReason lastFailureReason();

// The translation of an English text of the window when a catalogue has one; else empty. For
// texts that must stay exactly as they are and get their translation beside them.
QString translationOf(const char* context, const char* english);

#endif
