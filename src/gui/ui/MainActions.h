#pragma once
#include <QList>
#include <functional>
#include <map>

class QAbstractButton;

namespace kestrava {

// What the main window's buttons and the tray menu can ask for. A window
// that comes with a later feature fills its action in when it exists; until
// then the controls that ask for it stay disabled.
enum class tMainAction {
    ShowGroups,
    Sound,
    FormInFront,
    Message2All,
    Setup,
    PersonalStatus,
    SearchUsers,
    Internet,
    StatusPopup,
    Lock,
    ShowHide,
    ChangeUser,
    Exit,
};

class tMainActions {
public:
    using tAction = std::function<void()>;

    void Set(tMainAction action, tAction run);
    bool Has(tMainAction action) const { return actions_.count(action) > 0; }
    // False, doing nothing, when the action is missing.
    bool Run(tMainAction action) const;

    // The button asks for the action when clicked.
    void Bind(QAbstractButton* button, tMainAction action);
    // Each bound button is enabled when its action exists and `allowed` is
    // true (nothing but unlocking while locked or departing).
    void EnableBound(bool allowed) const;

private:
    std::map<tMainAction, tAction> actions_;
    QList<std::pair<QAbstractButton*, tMainAction>> bound_;
};

}  // namespace kestrava
