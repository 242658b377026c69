/*
 * Checks MessageEvent, which turns a received colon-separated payload into a console event line
 * only when it is a text message for the given own id. The event repeats the third and second
 * header fields, the raw base64 and the decoded text with paragraph breaks as \n and markup bytes
 * removed. A receiver of 0 is accepted like the own id, the command name matches regardless of
 * case, a non-numeric id or another command gives no event, and a missing text gives empty fields.
 */
#include "base/Base64.h"
#include "messaging/MessageConsole.h"

#include <gtest/gtest.h>

using namespace kestrava;

TEST(MessageConsole, PrintsTheTextMessagesAddressedHere)
{
    // One message holds a paragraph break, a link field and a smiley field, so it exercises every
    // kind of markup at once.
    const QByteArray text = "\xcf\xf0\xe8\xe2\xe5\xf2\x1f\x02http://a.b/c\x02 \x01:)\x01\x05!";
    const QByteArray b64 = EncodeBase64(text);
    const struct {
        QByteArray payload;
        const char* event;  // nullptr: none
    } cases[] = {
        {"30000002:12345678:40000003:TextMessage:" + b64, "message 40000003 12345678 {b64} Привет\\nhttp://a.b/c :)!"},
        {"0:-1:40000003:textmessage:" + b64, "message 40000003 -1 {b64} Привет\\nhttp://a.b/c :)!"},
        {"50000005:12345678:40000003:TextMessage:" + b64, nullptr},  // another user's
        {"30000002:12345678:40000003:Ok", nullptr},
        {"30000002:x:40000003:TextMessage:" + b64, nullptr},
        {"30000002:12345678:40000003:TextMessage", "message 40000003 12345678  "},
    };
    for (const auto& c : cases) {
        const std::optional<QString> event = MessageEvent(c.payload, 30000002);
        if (!c.event) {
            EXPECT_FALSE(event) << c.payload.constData();
            continue;
        }
        ASSERT_TRUE(event) << c.payload.constData();
        EXPECT_EQ(*event, QString::fromUtf8(c.event).replace(QStringLiteral("{b64}"), QString::fromLatin1(b64)));
    }
}
