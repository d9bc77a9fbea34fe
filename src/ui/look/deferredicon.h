#pragma once

#include <functional>

#include <QIcon>

// An icon made on its first use: when it is drawn, measured or asked
// whether it is null. For icons that are often made and seldom shown, whose
// making is dear (image files read, Qt's list of image formats loaded, the
// icon theme's index parsed).
QIcon deferredIcon(std::function<QIcon()> make);
