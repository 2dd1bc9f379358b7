// Texts of the main window that both front ends show: the application title (the window's
// caption and every box's caption) and the maker's web page with the status bar's notice.
#pragma once

namespace varnel {

inline constexpr const char* kApplicationTitle = "Varnel工控机系统备份软件 10.6";

// Opened by the link button Button3 and by Help > About.
inline constexpr const char* kMakerPageUrl = "https://www.example.com/varnel";
// The notice of the status pane RzStatusPane2, naming the maker's site.
inline constexpr const char* kMakerNotice = "官方网站: www.example.com/varnel";

}  // namespace varnel
