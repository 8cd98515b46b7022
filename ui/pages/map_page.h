#pragma once
// What the main window needs of a map page when one is hosted: the map itself (its
// tiles, drawing and pick mode) lives outside the program; the window gives it the
// samples and selection and takes picked locations back.

#include "core/sample.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace varonite {

class MapDiagramWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The next pick on the map is for this sample.
    virtual void activate_location_assignment(const QString& sample_id) = 0;
    virtual void set_samples(const std::vector<std::shared_ptr<Sample>>& samples) = 0;
    virtual void set_selected_sample_ids(const QSet<QString>& sample_ids) = 0;

Q_SIGNALS:
    // The user asks to place the selected sample.
    void assign_selected_location_requested();
    // A point was picked for the sample named by the last activation; decimal degrees.
    void location_assigned(const QString& sample_id, double latitude, double longitude);
};

}  // namespace varonite
