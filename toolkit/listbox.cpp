#include "listbox.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include "application.h"
#include "properties.h"

namespace tk {

ListIndexError::ListIndexError(int index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}

// Shows the first `shown` items of the list box; the rest are announced by flush().
class ListBoxModel : public QAbstractListModel {
 public:
  explicit ListBoxModel(ListBox* box) : QAbstractListModel(box), box_(box) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : shown; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || index.row() >= shown) return {};
    return QString::fromStdString(box_->items_[index.row()]);  // invalid UTF-8 shows as U+FFFD
  }

  void reset() {
    beginResetModel();
    shown = 0;
    endResetModel();
  }
  void announce() {
    const int total = box_->Count();
    if (total == shown) return;
    beginInsertRows({}, shown, total - 1);
    shown = total;
    endInsertRows();
  }

  int shown = 0;

 private:
  ListBox* box_;
};

ListBox::ListBox(QWidget* parent) : QListView(parent), model_(new ListBoxModel(this)) {
  setModel(model_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Selection, not the current row: Qt moves the current row before it selects.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (userInput_ == 0) return;
    clicked_ = true;
    if (OnClick) Guard(OnClick);
  });
}

ListBox::~ListBox() = default;

void ListBox::Clear() {
  items_.clear();
  model_->reset();
}

void ListBox::Add(const std::string& item) {
  items_.push_back(item);
  if (!flushQueued_) {
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, &ListBox::flush, Qt::QueuedConnection);
  }
}

void ListBox::flush() {
  flushQueued_ = false;
  model_->announce();
}

const std::string& ListBox::Item(int index) const {
  if (index < 0 || index >= Count()) throw ListIndexError(index);
  return items_[index];
}

int ListBox::ItemIndex() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

void ListBox::SetItemIndex(int index) {
  flush();
  if (index < 0 || index >= Count()) {
    selectionModel()->clear();
  } else {
    const QModelIndex i = model_->index(index);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
  }
}

bool ListBox::event(QEvent* event) {
  applyLayoutProperty(this, event);
  return QListView::event(event);
}

// Selection changes made while the user's input is handled are the user's.
void ListBox::mousePressEvent(QMouseEvent* event) {
  ++userInput_;
  clicked_ = false;
  QListView::mousePressEvent(event);
  --userInput_;
  if (!clicked_ && event->button() == Qt::LeftButton &&
      indexAt(event->position().toPoint()).isValid() && OnClick)
    Guard(OnClick);
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const {
  // Qt's view clears the selection beside the entries and deselects with Ctrl.
  const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
  if (!index.isValid() || (command & QItemSelectionModel::Deselect))
    return QItemSelectionModel::NoUpdate;
  return command;
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
  ++userInput_;
  QListView::mouseMoveEvent(event);
  --userInput_;
}

void ListBox::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  // Qt makes the first entry current on focus; here nothing is chosen until the user chooses.
  if (ItemIndex() == -1) selectionModel()->clearCurrentIndex();
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  if (OnDblClick) Guard(OnDblClick);
}

void ListBox::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  if (OnKeyPress && text.size() == 1 && text.at(0).unicode() < 128) {
    const char key = char(text.at(0).unicode());
    Guard([this, key] { OnKeyPress(key); });
    // Enter has no default action in a list; other keys still move the selection.
    if (key == '\r') return;
  }
  ++userInput_;
  QListView::keyPressEvent(event);
  --userInput_;
}

void ListBox::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  if (!hasFocus()) return;
  // Styles draw the focus faintly over a chosen row, or not at all where no row is
  // current (nothing is until the user chooses): a dotted frame shows where the keys go.
  const QModelIndex current = currentIndex();
  const bool chosen = current.isValid() && selectionModel()->isSelected(current);
  const QColor ink = palette().color(chosen ? QPalette::HighlightedText : QPalette::Text);
  QPainter p(viewport());
  p.setPen(QPen(ink, 1, Qt::DotLine));
  p.drawRect((current.isValid() ? visualRect(current) : viewport()->rect()).adjusted(0, 0, -1, -1));
}

// An entry cut off at the list's edge shows its whole name as a tooltip.
bool ListBox::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QListView::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QRect shown = visualRect(index);
  const QRect whole(shown.topLeft(),
                    QSize(itemDelegate()->sizeHint(option, index).width(), shown.height()));
  if (index.isValid() && !shown.intersected(viewport()->rect()).contains(whole))
    QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), shown);
  else
    QToolTip::hideText();
  return true;
}

void ListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QListView::currentChanged(current, previous);
  viewport()->update();  // the focus frame may move between a row and the whole list
}

}  // namespace tk
