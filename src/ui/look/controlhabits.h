#pragma once

class QWidget;

// Keyboard and wheel manners of a settings window, as desktops have them:
// Tab into a pair of radio buttons lands on the checked one (the arrows move
// within the pair), and the wheel changes a drop-down only when it has the
// focus, so scrolling past one changes no setting.
void applyControlHabits(QWidget* window);
