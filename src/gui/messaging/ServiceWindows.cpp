/*
 * Builds the session's service message window and anecdote window and joins them to the session.
 * Language texts, each with a built-in fallback, plus URL prefixes, settings and the link opener
 * go to the service form. The frontend's service-window hook posts text into that form. Anecdotes
 * from the session's service messages reach the anecdote form only when flagged as shown. The
 * destructor removes the hook so the frontend cannot call into a destroyed form.
 */
#include "messaging/ServiceWindows.h"

#include "app/Language.h"
#include "messaging/LinkOpening.h"
#include "session/Session.h"
#include "ui/GuiFrontend.h"

namespace kestrava {

tServiceWindows::tServiceWindows(tSession& session, tGuiFrontend& frontend, tPictureProvider& pictures,
                                 tLinkOpener* opener)
    : session_(session), frontend_(frontend), service_(pictures)
{
    const tLanguageTexts& texts = session.Language();
    // A key that is missing or holds only whitespace yields the fallback; found text is trimmed,
    // so "  Close " becomes "Close".
    auto text = [&](const char* section, const char* key, const QString& fallback) {
        const QString found = texts.Text(section, key).trimmed();
        return found.isEmpty() ? fallback : found;
    };
    // Read once and given to both forms, so the anecdote window's close button matches the service
    // window's.
    const QString close = text("MessagesWindow", "ButtonCloseWindow", QStringLiteral("Закрыть"));
    service_.SetTexts(text("MainForm", "ServiceMessage", QStringLiteral("Сервисные сообщения")),
                      text("MessagesWindow", "ButtonClearDialogHint", QStringLiteral("Очистить окно")), close);
    service_.SetPrefixes(session.MessageWindows().Prefixes());
    service_.SetSettings(&session.Settings());
    service_.SetLinkOpener(opener);
    // A refused link is told as in the message window.
    connect(&service_, &TServiceMessageForm::wrongLink, this,
            [this] { ShowWrongLink(session_.Frontend(), session_.Language()); });
    anecdote_.SetCloseCaption(close);
    anecdote_.SetSettings(&session.Settings());

    // The arrival mode and the time are read when each message is posted, not when the windows are
    // built. An empty tray caption prefix falls back to "Kestrava".
    frontend.SetServiceWindow([this](const QString& posted) {
        const QString caption = session_.Language().TrayCaptionPrefix().trimmed();
        service_.Post(posted, session_.Settings().ShowArrivedMessage,
                      caption.isEmpty() ? QStringLiteral("Kestrava") : caption, session_.Clock().Now());
    });
    connect(&session.Service(), &tServiceMessages::anecdoteArrived, this,
            [this](int32_t, const QString& anecdote, bool shown) {
                // An anecdote whose flag is false is dropped here and never shown.
                if (shown) anecdote_.ShowAnecdote(anecdote);
            });
}

tServiceWindows::~tServiceWindows()
{
    // Without this the frontend would keep a callback that captures a destroyed this.
    frontend_.SetServiceWindow(nullptr);
}

}  // namespace kestrava
