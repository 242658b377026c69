/*
 * Keeps the main window's actions by key. Set stores one, or removes it when given an empty
 * function. Run calls the action if present, and Bind ties a button's click to Run and records the
 * pair. EnableBound then enables each bound button only when allowed and its action is set.
 */
#include "ui/MainActions.h"

#include <QAbstractButton>

namespace kestrava {

void tMainActions::Set(tMainAction action, tAction run)
{
    if (run)
        actions_[action] = std::move(run);
    else
        actions_.erase(action);
}

bool tMainActions::Run(tMainAction action) const
{
    const auto found = actions_.find(action);
    if (found == actions_.end()) return false;
    // A copy: the action may replace itself while it runs.
    const tAction run = found->second;
    run();
    return true;
}

void tMainActions::Bind(QAbstractButton* button, tMainAction action)
{
    bound_.append({button, action});
    QObject::connect(button, &QAbstractButton::clicked, button, [this, action] { Run(action); });
}

void tMainActions::EnableBound(bool allowed) const
{
    for (const auto& [button, action] : bound_) button->setEnabled(allowed && Has(action));
}

}  // namespace kestrava
