#pragma once
#include "messaging/AnecdoteForm.h"
#include "messaging/ServiceMessageForm.h"

#include <QObject>

namespace kestrava {

class tGuiFrontend;
class tLinkOpener;
class tPictureProvider;
class tSession;

// The service messages window and the anecdote window of a session, joined
// to what the engine posts and receives. One call after the session is made:
//   tServiceWindows service(session, frontend, pictures, &opener);
// It must live as long as the session. Without an opener no link opens.
class tServiceWindows : public QObject {
    Q_OBJECT

public:
    tServiceWindows(tSession& session, tGuiFrontend& frontend, tPictureProvider& pictures,
                    tLinkOpener* opener = nullptr);
    ~tServiceWindows() override;

    TServiceMessageForm& ServiceForm() { return service_; }
    TAnecdoteForm& AnecdoteForm() { return anecdote_; }

private:
    tSession& session_;
    tGuiFrontend& frontend_;
    TServiceMessageForm service_;
    TAnecdoteForm anecdote_;
};

}  // namespace kestrava
