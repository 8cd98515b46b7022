#pragma once
// The panel of the project's saved Views.

#include <QString>
#include <QWidget>

namespace varonite {

class Project;

class ViewsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ViewsPanel(Project* project, QWidget* parent = nullptr);

    void set_project(Project* project);

Q_SIGNALS:
    void save_view_requested();
    void open_view_requested(const QString& view_id);
    void delete_view_requested(const QString& view_id);
    void sample_selected(const QString& sample_id);

private:
    // The Views tree and the resolved-samples table are filled by the saved-view work.
    Project* _project;
};

}  // namespace varonite
