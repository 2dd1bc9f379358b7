// Texts of the main window that both front ends show: the application title (the window's
// caption and every box's caption), the maker's web page with the status bar's notice, the
// menu items beyond the layout's first ones and the files a job keeps beside an image.
#pragma once

namespace varnel {

inline constexpr const char* kApplicationTitle = "Varnel工控机系统备份软件 10.6";

// Opened by the link button Button3 and by Help > About.
inline constexpr const char* kMakerPageUrl = "https://www.example.com/varnel";
// The notice of the status pane RzStatusPane2, naming the maker's site.
inline constexpr const char* kMakerNotice = "官方网站: www.example.com/varnel";

// The checkable item of the 文件 menu that has the target read back and compared after the
// copy (verify after writing); unchecked in every new window, as the program keeps no settings.
inline constexpr const char* kVerifyItemCaption = "写入后校验";
// The status pane while the target is read back: the gauge and the remaining time cover that
// second pass.
inline constexpr const char* kVerifyPassNotice = "第二遍: 写入后校验, 读回目标并比较";
// The status pane while a compressed source is decoded: followed by its format ("zstd").
inline constexpr const char* kDecodingNotice = "解码源映像: ";

// The checkable item of the 文件 menu that has the image's SHA-256 computed, shown in the
// completion box and written beside the image; unchecked in every new window.
inline constexpr const char* kHashItemCaption = "计算校验值 (SHA-256)";
// The item of the 文件 menu that opens the disk-map window.
inline constexpr const char* kDiskMapItemCaption = "磁盘地图";

// What a job into an image file keeps beside it, named after the image with these endings: the
// map of the copy while the copy is not complete, the job's report, the image's hash.
inline constexpr const char* kMapFileEnding = ".map";
inline constexpr const char* kReportFileEnding = ".txt";
inline constexpr const char* kHashFileEnding = ".sha256";

}  // namespace varnel
