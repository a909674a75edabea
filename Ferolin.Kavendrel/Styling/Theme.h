/*
 * Holds the state that QML binds to: a dark flag, an animation flag and a font family list. Values
 * that vary are worked out from these on each read, so no colour or font is cached. A setter that
 * changes its value emits one signal, and the bindings on properties tied to that signal read
 * again. Colours go through pick, which chooses between a light and a dark literal. A new colour
 * therefore needs an accessor calling pick and a property with ActualThemeVariantChanged as its
 * NOTIFY, or bindings would keep the old variant's colour.
 */
#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Forward declarations are enough here, as create takes both engines only by pointer.
class QQmlEngine;
class QJSEngine;

namespace Ferolin::Kavendrel::Styling {

// The application's theme: the light or dark variant, the brushes every view takes by
// name (the same names in both variants), the fonts and the animation settings.
// One instance per process, shared by C++ (page icons) and every QML engine.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool IsDark READ IsDark WRITE SetIsDark NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(bool AnimationsEnabled READ AnimationsEnabled WRITE SetAnimationsEnabled NOTIFY AnimationsEnabledChanged)

    // Layout unit of scaled margins: "2.5,0.5" means 2.5 and 0.5 units.
    Q_PROPERTY(qreal LayoutUnit READ LayoutUnit CONSTANT)
    // The page slide: 500 ms while animations are on, with an emphasised cubic easing.
    Q_PROPERTY(int EmphasizedMoveDuration READ EmphasizedMoveDuration NOTIFY AnimationsEnabledChanged)
    Q_PROPERTY(QVariantList EmphasizedMoveEasing READ EmphasizedMoveEasing CONSTANT)

    Q_PROPERTY(QFont DefaultFont READ DefaultFont NOTIFY FontsChanged)
    Q_PROPERTY(QFont HeadingFont READ HeadingFont NOTIFY FontsChanged)
    Q_PROPERTY(QFont CodeFont READ CodeFont NOTIFY FontsChanged)

    Q_PROPERTY(QColor DefaultBackgroundBrush READ DefaultBackgroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor DefaultForegroundBrush READ DefaultForegroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor DefaultForegroundBrushSecondary READ DefaultForegroundBrushSecondary NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor DefaultForegroundBrushTertiary READ DefaultForegroundBrushTertiary NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor Container1BackgroundBrush READ Container1BackgroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor Container1BorderBrush READ Container1BorderBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor Container2BackgroundBrush READ Container2BackgroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor Container2BorderBrush READ Container2BorderBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor Container3BackgroundBrush READ Container3BackgroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor Container3BorderBrush READ Container3BorderBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor TitleBarBackgroundBrush READ TitleBarBackgroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor TitleBarBorderBrush READ TitleBarBorderBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor TitleBarButtonHoverBrush READ TitleBarButtonHoverBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor StatusBarBackgroundBrush READ StatusBarBackgroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor StatusBarBorderBrush READ StatusBarBorderBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor StatusBarForegroundBrush READ StatusBarForegroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(qreal StatusBarBorderThickness READ StatusBarBorderThickness CONSTANT)
    Q_PROPERTY(QColor ControlBackgroundBrush READ ControlBackgroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor ControlBorderBrush READ ControlBorderBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor ButtonBackgroundBrush READ ButtonBackgroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor PlaceholderForegroundBrush READ PlaceholderForegroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor AccentBrush READ AccentBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor AccentForegroundBrush READ AccentForegroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor ListItemHoverBackgroundBrush READ ListItemHoverBackgroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor ListItemSelectedBackgroundBrush READ ListItemSelectedBackgroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor NotificationBackgroundBrush READ NotificationBackgroundBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor InformationBrush READ InformationBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor SuccessBrush READ SuccessBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor WarningBrush READ WarningBrush NOTIFY ActualThemeVariantChanged)
    Q_PROPERTY(QColor ErrorBrush READ ErrorBrush NOTIFY ActualThemeVariantChanged)

public:
    // Makes the theme on the first call and returns the same pointer afterwards; callers share it
    // and must not delete it.
    static Theme* Instance();
    // The QML engines share the process's instance instead of making their own.
    static Theme* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    bool IsDark() const { return m_dark; }
    // Bindings on IsDark and the brushes refresh through the signal. Themed is a plain call
    // without one, so a binding that uses it follows a switch only if it also reads IsDark.
    void SetIsDark(bool dark);
    // The new value always differs from the old, so SetIsDark's equality check does not stop it
    // and the signal is emitted.
    Q_INVOKABLE void Toggle() { SetIsDark(!m_dark); }

    bool AnimationsEnabled() const { return m_animations; }
    // The signal also announces EmphasizedMoveDuration, which depends on the same flag.
    void SetAnimationsEnabled(bool enabled);

    // The address of the dark twin ("x.svg" -> "x-dark.svg") when that file exists,
    // else the address itself.
    static QUrl DarkTwin(const QUrl& light);
    // The address to show now: the dark twin while the dark variant is active.
    Q_INVOKABLE QUrl Themed(const QUrl& light) const { return m_dark ? DarkTwin(light) : light; }

    // The same family list serves the default, heading and code fonts.
    void SetFontFamilies(const QStringList& families);
    // Empty until SetFontFamilies is called; the order matters, as later families are fallbacks
    // for earlier ones.
    QStringList FontFamilies() const { return m_families; }

    // With 6 pixels to the unit, a margin of "2.5,0.5" comes to 15 and 3.
    qreal LayoutUnit() const { return 6.0; }
    // A duration of 0 makes an animation that uses it end at once, so switching animations off
    // needs no separate path.
    int EmphasizedMoveDuration() const { return m_animations ? 500 : 0; }
    // Three x,y pairs in the layout of QML's easing.bezierCurve: control points (0.2, 0) and (0,
    // 1), then the end point, which has to be (1, 1).
    QVariantList EmphasizedMoveEasing() const { return { 0.2, 0.0, 0.0, 1.0, 1.0, 1.0 }; }

    QFont DefaultFont() const;
    // The default font at demi-bold weight, so a change of families reaches headings as well.
    QFont HeadingFont() const;
    QFont CodeFont() const;

    // Read in the light variant this gives #ffffff, in the dark one #1e1f22; the accessors below
    // work the same way, light literal first.
    QColor DefaultBackgroundBrush() const { return pick(0xffffff, 0x1e1f22); }
    QColor DefaultForegroundBrush() const { return pick(0x1f2328, 0xe6e7e9); }
    // Secondary and tertiary text step towards the background: lighter greys on the light variant,
    // darker ones on the dark.
    QColor DefaultForegroundBrushSecondary() const { return pick(0x4b5259, 0xb4b8bd); }
    QColor DefaultForegroundBrushTertiary() const { return pick(0x6e757c, 0x8f949a); }
    // Containers 1 to 3 move step by step away from the default background, darker in the light
    // variant and lighter in the dark, so nested panels stay distinguishable. Keep that order when
    // changing a shade.
    QColor Container1BackgroundBrush() const { return pick(0xf7f8fa, 0x26282c); }
    QColor Container1BorderBrush() const { return pick(0xdfe2e6, 0x3a3d42); }
    QColor Container2BackgroundBrush() const { return pick(0xf1f3f5, 0x2b2d31); }
    QColor Container2BorderBrush() const { return pick(0xd5d9de, 0x3f4247); }
    QColor Container3BackgroundBrush() const { return pick(0xe9ecef, 0x313338); }
    QColor Container3BorderBrush() const { return pick(0xccd1d6, 0x46494f); }
    QColor TitleBarBackgroundBrush() const { return pick(0xfafbfc, 0x202124); }
    QColor TitleBarBorderBrush() const { return pick(0xd5d9de, 0x3a3d42); }
    QColor TitleBarButtonHoverBrush() const { return pick(0xe4e7eb, 0x34373c); }
    // Equals the accent colour in the light variant but a neutral grey in the dark one, so the
    // bar's foreground has its own pair too.
    QColor StatusBarBackgroundBrush() const { return pick(0x2b6cb0, 0x2a2c30); }
    QColor StatusBarBorderBrush() const { return pick(0x245d99, 0x3a3d42); }
    QColor StatusBarForegroundBrush() const { return pick(0xffffff, 0xc9ccd0); }
    // Declared CONSTANT, so it must not start to vary at run time: bindings would not be told.
    qreal StatusBarBorderThickness() const { return 1.0; }
    QColor ControlBackgroundBrush() const { return pick(0xffffff, 0x2b2d31); }
    QColor ControlBorderBrush() const { return pick(0xbfc5cc, 0x4a4e55); }
    QColor ButtonBackgroundBrush() const { return pick(0xf3f4f6, 0x34373c); }
    // Fainter than tertiary text in both variants, which sets a hint apart from typed input.
    QColor PlaceholderForegroundBrush() const { return pick(0x8a9199, 0x7d838a); }
    QColor AccentBrush() const { return pick(0x2b6cb0, 0x4c8fd6); }
    // White in both variants, as the accent behind it is a mid-tone blue either way.
    QColor AccentForegroundBrush() const { return pick(0xffffff, 0xffffff); }
    QColor ListItemHoverBackgroundBrush() const { return pick(0xe2e6ea, 0x383b40); }
    // Selection has a blue tint while hover is a plain grey, so the two states differ in hue and
    // not just in brightness.
    QColor ListItemSelectedBackgroundBrush() const { return pick(0xd3e3f5, 0x2f4a66); }
    QColor NotificationBackgroundBrush() const { return pick(0xffffff, 0x2f3136); }
    // Same two values as AccentBrush, but written out separately: changing the accent does not
    // change this one.
    QColor InformationBrush() const { return pick(0x2b6cb0, 0x4c8fd6); }
    // The success, warning and error colours are each lighter in the dark variant, to stand out
    // from its darker background.
    QColor SuccessBrush() const { return pick(0x2f855a, 0x48bb78); }
    QColor WarningBrush() const { return pick(0xb7791f, 0xecc94b); }
    QColor ErrorBrush() const { return pick(0xc53030, 0xf56565); }

signals:
    // One signal for IsDark and all the brushes, so a switch refreshes them together.
    void ActualThemeVariantChanged();
    void AnimationsEnabledChanged();
    void FontsChanged();

private:
    // Private, so an engine cannot construct a theme of its own and has to go through create.
    Theme() = default;
    // The literals carry no alpha byte; QColor ignores alpha when built from a QRgb, so 0x1e1f22
    // comes out opaque.
    QColor pick(QRgb light, QRgb dark) const { return QColor(m_dark ? dark : light); }

    // The light variant applies until SetIsDark or Toggle is called.
    bool m_dark = false;
    bool m_animations = true;
    QStringList m_families;
};

} // namespace Ferolin::Kavendrel::Styling
