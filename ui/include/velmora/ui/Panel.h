#pragma once
// Pixel placement of child controls the way the window was designed: a child
// is either aligned (to the top, the bottom or the remaining client area of
// its parent) or anchored to some of its parent's sides, keeping its distance
// to them when the parent changes size. TPanel is a plain panel with bevels
// that places its children by these rules.

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace velmora::ui {

enum class TAlign { None, Top, Bottom, Client };

struct TAnchors {
    bool left { true };
    bool top { true };
    bool right { false };
    bool bottom { false };

    static constexpr TAnchors All() { return { true, true, true, true }; }
};

enum class TBevel { None, Lowered, Raised };

// Keeps the aligned and anchored children of one parent in place.
class TChildPlacement {
public:
    explicit TChildPlacement(QWidget* parent)
        : m_parent(parent)
    {
    }

    // Places `child` by the rules from now on; anchors are measured from its
    // present geometry.
    void Add(QWidget* child, TAlign align = TAlign::None, TAnchors anchors = {});
    void SetAlign(QWidget* child, TAlign align);
    TAlign Align(QWidget* child) const;
    // Anchors and the distances to the anchored sides, measured now.
    void SetAnchors(QWidget* child, TAnchors anchors);
    TAnchors Anchors(QWidget* child) const;
    // Moves a child and measures its anchor distances again.
    void SetBounds(QWidget* child, const QRect& bounds);

    // Lays out every child after a change of the parent's size or of a
    // child's visibility or alignment.
    void Arrange();

private:
    struct Entry {
        QPointer<QWidget> child;
        TAlign align { TAlign::None };
        TAnchors anchors;
        int rightGap { 0 };
        int bottomGap { 0 };
    };
    Entry* Find(QWidget* child);
    const Entry* Find(QWidget* child) const;
    void Measure(Entry& entry);

    QWidget* m_parent;
    std::vector<Entry> m_entries;
};

class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent, const QString& name);

    void SetBevels(TBevel inner, TBevel outer);
    TBevel BevelInner() const { return m_inner; }
    TBevel BevelOuter() const { return m_outer; }
    // Fills the panel with `colour`; without it the parent shows through.
    void SetColor(const QColor& colour);

    TChildPlacement& Placement() { return m_placement; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void UpdateMargins();

    TBevel m_inner { TBevel::None };
    TBevel m_outer { TBevel::None };
    TChildPlacement m_placement { this };
};

}
