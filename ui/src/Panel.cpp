/*
 * Positions child widgets inside a parent without a Qt layout, and provides a panel that uses this
 * and draws bevelled edges. Aligned children take strips from the parent's contents rectangle in
 * registration order; the others hold recorded distances to the parent's right and bottom edges.
 * Those distances are measured when a child is registered or given new bounds, alignment or
 * anchors, and are read back whenever the children are arranged. The panel rearranges on resize,
 * on a margin change and on child or layout events, and its bevel widths set the margins that
 * aligned children stay within.
 */
#include <velmora/ui/Panel.h>

#include <QChildEvent>
#include <QPainter>

#include <algorithm>

namespace velmora::ui {

void TChildPlacement::Add(QWidget* child, TAlign align, TAnchors anchors)
{
    if (!Find(child))
        m_entries.push_back(Entry { child, align, anchors });
    // Looked up again because push_back may have reallocated the vector.
    Entry& entry = *Find(child);
    entry.align = align;
    entry.anchors = anchors;
    // Measured before arranging, since Arrange places an unaligned child from these gaps.
    Measure(entry);
    Arrange();
}

TChildPlacement::Entry* TChildPlacement::Find(QWidget* child)
{
    for (Entry& entry : m_entries) {
        if (entry.child == child)
            return &entry;
    }
    return nullptr;
}

const TChildPlacement::Entry* TChildPlacement::Find(QWidget* child) const
{
    return const_cast<TChildPlacement*>(this)->Find(child);
}

// Gaps count from the parent's full size, not its contents rectangle. In a parent 200 wide, a
// child at x 150 with width 40 gets a rightGap of 10.
void TChildPlacement::Measure(Entry& entry)
{
    if (!entry.child)
        return;
    const QRect g = entry.child->geometry();
    entry.rightGap = m_parent->width() - (g.x() + g.width());
    entry.bottomGap = m_parent->height() - (g.y() + g.height());
}

void TChildPlacement::SetAlign(QWidget* child, TAlign align)
{
    if (!Find(child))
        m_entries.push_back(Entry { child });
    Entry& entry = *Find(child);
    entry.align = align;
    // An aligned child keeps to all four sides; taken out of alignment it
    // stays where the alignment put it.
    if (align == TAlign::Client)
        entry.anchors = TAnchors::All();
    Arrange();
    // Measured after Arrange so the gaps describe the place the alignment gave.
    Measure(entry);
}

TAlign TChildPlacement::Align(QWidget* child) const
{
    const Entry* entry = Find(child);
    return entry ? entry->align : TAlign::None;
}

// Moves nothing: the child's current position becomes the one its anchors hold from now on.
void TChildPlacement::SetAnchors(QWidget* child, TAnchors anchors)
{
    if (!Find(child))
        m_entries.push_back(Entry { child });
    Entry& entry = *Find(child);
    entry.anchors = anchors;
    Measure(entry);
}

TAnchors TChildPlacement::Anchors(QWidget* child) const
{
    const Entry* entry = Find(child);
    return entry ? entry->anchors : TAnchors {};
}

// Measuring again keeps the next Arrange from pulling an anchored child back to its old gaps. An
// unregistered child is simply moved.
void TChildPlacement::SetBounds(QWidget* child, const QRect& bounds)
{
    child->setGeometry(bounds);
    if (Entry* entry = Find(child))
        Measure(*entry);
}

void TChildPlacement::Arrange()
{
    // Entries with a null child go first, because the loops below dereference child.
    std::erase_if(m_entries, [](const Entry& e) { return e.child.isNull(); });
    QRect free = m_parent->contentsRect();
    // Aligned children first, in the order they were added: each takes its
    // strip of what is left.
    for (Entry& entry : m_entries) {
        QWidget* child = entry.child;
        if (entry.align == TAlign::None || child->isHidden())
            continue;
        switch (entry.align) {
        case TAlign::Top:
            child->setGeometry(free.x(), free.y(), free.width(), child->height());
            free.setTop(free.top() + child->height());
            break;
        case TAlign::Bottom:
            // QRect::bottom() is y + height - 1, hence the + 1: with free at y 0 and height 100, a
            // child 20 high lands at y 80 and free then ends at 79.
            child->setGeometry(free.x(), free.bottom() + 1 - child->height(), free.width(), child->height());
            free.setBottom(free.bottom() - child->height());
            break;
        case TAlign::Client:
            // Free stays unchanged here, so only strips listed earlier reduce this area. They can
            // use up more than there is, hence the clamp to zero.
            child->setGeometry(free.x(), free.y(), std::max(0, free.width()), std::max(0, free.height()));
            break;
        case TAlign::None:
            break;
        }
    }
    for (Entry& entry : m_entries) {
        if (entry.align != TAlign::None)
            continue;
        QWidget* child = entry.child;
        QRect g = child->geometry();
        const TAnchors& a = entry.anchors;
        // With rightGap 10 and the parent now 300 wide, right is 290. A child 40 wide moves to x
        // 250, or, if also anchored left at x 150, stretches to width 140.
        if (a.right) {
            int right = m_parent->width() - entry.rightGap;
            if (a.left)
                g.setWidth(std::max(0, right - g.x()));
            else
                g.moveLeft(right - g.width());
        }
        if (a.bottom) {
            int bottom = m_parent->height() - entry.bottomGap;
            if (a.top)
                g.setHeight(std::max(0, bottom - g.y()));
            else
                g.moveTop(bottom - g.height());
        }
        child->setGeometry(g);
    }
}

TPanel::TPanel(QWidget* parent, const QString& name)
    : QWidget(parent)
{
    setObjectName(name);
}

void TPanel::SetBevels(TBevel inner, TBevel outer)
{
    m_inner = inner;
    m_outer = outer;
    UpdateMargins();
    update();
}

void TPanel::SetColor(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    // A child widget does not paint its own Window colour unless this is set.
    setAutoFillBackground(true);
}

void TPanel::UpdateMargins()
{
    int width = (m_inner != TBevel::None ? 1 : 0) + (m_outer != TBevel::None ? 1 : 0);
    setContentsMargins(width, width, width, width);
    // New margins change the contents rectangle without resizing the panel, so resizeEvent cannot
    // be relied on here.
    m_placement.Arrange();
}

void TPanel::paintEvent(QPaintEvent*)
{
    if (m_inner == TBevel::None && m_outer == TBevel::None)
        return;
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    QRect r = rect().adjusted(0, 0, -1, -1);
    auto frame = [&](TBevel bevel) {
        if (bevel == TBevel::None)
            return;
        const QColor& topLeft = bevel == TBevel::Raised ? light : dark;
        const QColor& bottomRight = bevel == TBevel::Raised ? dark : light;
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        // Shrinks only after a bevel is drawn, so the inner one sits inside the outer, or takes
        // its place at the edge when the outer is None.
        r.adjust(1, 1, -1, -1);
    };
    frame(m_outer);
    frame(m_inner);
}

void TPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_placement.Arrange();
}

bool TPanel::event(QEvent* event)
{
    // A child shown or hidden frees or takes its strip.
    if (event->type() == QEvent::ChildRemoved || event->type() == QEvent::LayoutRequest)
        m_placement.Arrange();
    return QWidget::event(event);
}

}
