#pragma once

class QWidget;

namespace varonite {

class VaroniteMainWindow;

// Draws one page from its context as a full refresh would (its own datasets, local copies,
// filter, hidden samples and selection) and stamps it fresh. False when the window does
// not know the page.
bool push_context_samples_to_page(VaroniteMainWindow& window, QWidget* page);
// True when the page has not been drawn from its context since the last hidden or sample
// change (or ever).
bool page_lacks_context_samples(VaroniteMainWindow& window, QWidget* page);

}  // namespace varonite
