#pragma once

// Qt's own notices that are known to be harmless, kept off stderr so that a
// clean run says nothing; every other message still reaches it.

#include <QString>
#include <QtGlobal>

namespace vcl {

// Whether Qt's message is a notice known to be harmless, by its category and
// exact text; some only once the connection to the X server has failed, when
// the program says so itself.
bool IsHarmlessNotice(const char* category, const QString& text, bool xConnectionFailed);

// Installs Qt's message handler: a harmless notice is dropped, every other
// message goes to next.
void PassOnAllButHarmlessNotices(QtMessageHandler next);

} // namespace vcl
