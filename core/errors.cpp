/*
 * Stores each message beside a UTF-8 copy, which backs the pointer returned by what().
 */
#include "core/errors.h"

#include "core/text_utils.h"

namespace varonite {

// _message must stay declared before _what, which is converted from it.
VaroniteError::VaroniteError(QString message) : _message(std::move(message)), _what(_message.toUtf8()) {}

QString error_representation(const VaroniteError& error)
{
    return QString::fromLatin1(error.kind_name()) + u'(' + quoted_text(error.message()) + u')';
}

}  // namespace varonite
