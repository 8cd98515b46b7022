#pragma once
// Random and deterministic ids of model objects.

#include <QString>
#include <QStringList>

namespace varonite {

// The 32 lower-case hexadecimal digits of a random version-4 UUID.
QString random_uuid_hex();
// `prefix` followed by random_uuid_hex(): "sample-", "diagram-", "view-", "polygon-" ...
QString prefixed_random_id(const QString& prefix);
// "sample-" and 32 hexadecimal digits.
QString next_sample_id();

// Deterministic id from a prefix and parts: prefix, "-", slug, "-", ten digits of
// SHA-1; the prefix alone when every part is blank.
QString stable_project_id(const QString& prefix, const QStringList& parts);

}  // namespace varonite
