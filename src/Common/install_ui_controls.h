// The main window's controls, looked up by name once in InitWindow. A name the
// skin lacks leaves a null pointer; every use checks.
#pragma once

#include <vector>

#include "Common/install_ui_mainwnd.h"
#include "ui/combo.h"
#include "ui/control.h"
#include "ui/option.h"
#include "ui/progress.h"
#include "ui/tab_layout.h"

struct InstallUIMainWnd::Controls {
  ui::Control* closeBtn = nullptr;
  ui::Control* minBtn = nullptr;
  // Fields of a derived type such as this one are filled through dynamic_cast in FindControls, so
  // an element with the right name but another class also leaves null here.
  ui::TabLayout* mainTab = nullptr;
  ui::Control* pathEdit = nullptr;
  ui::Progress* progress = nullptr;
  ui::Control* installLabel = nullptr;
  ui::Control* spaceNeed = nullptr;
  ui::Control* spaceFree = nullptr;
  ui::Control* installSetting = nullptr;
  ui::Control* licenceLink = nullptr;
  ui::Option* licenceCheckbox = nullptr;
  ui::Option* improvementCheckbox = nullptr;
  ui::TabLayout* setLayout = nullptr;
  ui::TabLayout* pageLayout = nullptr;
  ui::Control* installBtn = nullptr;
  ui::Control* licenceText = nullptr;
  ui::Control* licenceTextLayout = nullptr;
  ui::Combo* languageCombo = nullptr;
  ui::Control* browseBtn = nullptr;
  ui::Control* imagePlay = nullptr;
  ui::Control* background = nullptr;
  // This control and the next two are hidden by FindControls at start-up and made visible again by
  // ShowFailurePage.
  ui::Control* failRetry = nullptr;
  ui::Control* failAdvice = nullptr;
  ui::Control* warning = nullptr;
  ui::Control* startApp = nullptr;
  ui::Control* startShortcut = nullptr;
  // Filled in number order, so index i belongs to slide i + 1: slideDots[0] is image_play_option1.
  // It may be empty, which NextSlide checks.
  std::vector<ui::Option*> slideDots;
};
