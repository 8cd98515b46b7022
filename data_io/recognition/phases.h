#pragma once
// The phase a variable's header names ("SiO2_Liq", "Na2O Amp", "MgO (glass)") and
// which phase columns of a table give its samples' variables.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

// A variable given for one phase of the analysis ("SiO2_Liq", "Na2O Amp", "MgO (glass)")
// or as a normalised copy ("SiO2_Norm"): the header without the phase, and the phase as
// written. None for a header that names a column as it stands.
struct PhaseForm {
    QString variable_header;
    QString phase;
};
std::optional<PhaseForm> phase_form(const QString& header);
// Which phase columns of one table give its samples' variables. A liquid (glass, melt,
// whole rock) is the rock's; a table of one phase gives that phase. A variable that a
// header also gives as measured, without a phase, is read from that header. Every
// other phase column is set aside: kept under its own header, never the variable.
// A trace element's normalised column ("La norm", a ratio to a reference such as the
// chondrites) is no concentration: it is never the element, and is set aside with a
// line of its own. A major oxide's normalised copy is its analysis recalculated (to 100
// %, free of volatiles), and may give the oxide.
struct PhaseReading {
    QStringList set_aside;  // trimmed headers
    QString note;           // one line for the report; empty when no header names a phase
    QString ratio_note;     // the line for trace elements' normalised columns, if any
};
PhaseReading read_phases(const QStringList& headers);

}  // namespace varonite
