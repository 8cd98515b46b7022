#include "app/sample_table_view.h"

namespace varonite {

SampleTableView::SampleTableView(QWidget* parent) : QTableView(parent) {}

}  // namespace varonite
