#pragma once

// Qt's own notices that are known to be harmless, kept off stderr so that a
// clean run says nothing; every other message still reaches it.

#include <QtGlobal>

namespace vcl {

// Installs Qt's message handler: a notice the table of harmless ones names
// by its category and exact text is dropped, every other message goes to next.
void PassOnAllButHarmlessNotices(QtMessageHandler next);

} // namespace vcl
