#include "ui/SoundEffect.h"

#include <gtest/gtest.h>
#include <QUrl>
#include <QVariant>

using namespace kestrava;

// The frontend drives the effect by name only; a module left out of the
// build, a factory not exported or a renamed slot would silence every sound.
TEST(SoundEffect, TheModuleBesideTheProgramMakesAPlayableEffect)
{
    const std::unique_ptr<QObject> effect = LoadSoundEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_STREQ(effect->metaObject()->className(), "QSoundEffect");
    const QUrl source = QUrl::fromLocalFile(QStringLiteral("/nonexistent/Message.wav"));
    ASSERT_TRUE(effect->setProperty("source", source));
    EXPECT_EQ(effect->property("source").toUrl(), source);
    EXPECT_TRUE(QMetaObject::invokeMethod(effect.get(), "stop"));
    EXPECT_TRUE(QMetaObject::invokeMethod(effect.get(), "play"));
}
