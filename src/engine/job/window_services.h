// What the imaging job and the copy loop need of the window. The desktop window implements
// it on Qt, the command line on the console, and the tests with a fake window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/copy/sector_layout.h"

namespace varnel {

class RescueMap;
class TGauge;
struct SectorLayout;

// The window's inputs of one job, read when Start is pressed.
struct JobInputs {
    std::string SourcePath;  // empty when nothing was chosen
    std::string TargetPath;  // empty when nothing was chosen
    // Further targets of the same image (the command line's); the window has one.
    std::vector<std::string> MoreTargetPaths;
    bool TargetIsFile = false;    // chosen through the save dialog: measuring creates it anew
    std::string SourceFieldText;  // text of Edit1, only for the empty-field warning
    std::string TargetFieldText;  // text of Edit2, only for the empty-field warning
    // The source sector size: 512, 518, 520 or 522, kSectorSizeAuto to find it from the source,
    // or 0 when none was chosen. Not named (the command line without -s), it is 512 but for a
    // pass-through disk, whose own it is.
    std::int32_t SectorSize = 512;
    bool SectorSizeNamed = true;
    // A disk source is read with SCSI commands past the system's disk driver.
    bool PassThrough = false;
    std::string StartText = "0";                  // the start offset in bytes, as typed
    SectorData DataInSector = SectorData::First;  // where a sector's 512 bytes of data lie
    // Rescue settings the command line gives; the window keeps the defaults.
    int ReadAttempts = 1;    // reads of each sector of a bad area before it counts as unreadable
    std::string MapPath;     // map file of a resumable copy; empty for none
    bool SparseFile = true;  // a new target file gets holes where the image holds zeros
    bool Verify = false;     // read the target back after the copy and compare
    bool Hash = false;       // the image's SHA-256 (the command line's --hash)
    // Where the job writes its report at its end, complete, stopped or failed, once its
    // endpoints are resolved (see WriteJobReport); empty for none.
    std::string ReportPath;
    // The compression level of a compressed target; 0 for its format's default.
    int CompressionLevel = 0;
};

// The copy's map at one step: which source sectors are copied, unreadable, to be read sector by
// sector or not tried yet, and how they lie in the source.
struct CopyMapView {
    const RescueMap& map;
    const SectorLayout& layout;
    std::int64_t sourcePosition;  // as the gauge shows it: the source byte the copy has come to
    bool ended;                   // the copy ended, in any way: the last view of this map
};

class WindowServices {
  public:
    virtual ~WindowServices() = default;

    virtual JobInputs ReadJobInputs() = 0;

    // Lock: disables Start, the two fields, Secradio and Begsec (in that order), resets the
    // tick count and starts Timer1. Unlock: enables them again and stops Timer1.
    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;

    // Handles every event that is waiting (clicks, ticks, repaints) and returns as soon as none
    // is waiting; never waits for a new one.
    virtual void ProcessMessages() = 0;

    // A modal box with the text and one OK button; returns when it has been dismissed.
    virtual void ShowMessage(const std::string& text) = 0;
    // The box that says the copy is complete: a message box, unless the front end reports the
    // completion in a way of its own.
    virtual void ShowCompletion(const std::string& text) { ShowMessage(text); }

    // A modal Yes/No question, No the default and the answer to Esc and to closing the box.
    virtual bool AskYesNo(const std::string& text) = 0;
    // The question whether the disk, volume or device `target` (its full name) is overwritten:
    // AskYesNo with `question`, unless the front end answers it in a way of its own.
    virtual bool AskToOverwrite(const std::string& /*target*/, const std::string& question) {
        return AskYesNo(question);
    }

    // A disk or volume target smaller than the image takes it without its unused end, which
    // `finding` describes: true when the user allows that. The window lets the device question
    // say it, so it allows it here; the command line wants --fit.
    virtual bool AcceptFit(const std::string& /*finding*/) { return true; }

    // The progress gauge gg.
    virtual TGauge& Gauge() = 0;

    // The request flags, set only by Stop and Pause, cleared when a copy begins.
    virtual bool& StopRequested() = 0;
    virtual bool& PauseRequested() = 0;

    // Told after every chunk how far the copy has come, in source bytes from the start
    // offset; the console uses it for its progress line. The window needs nothing here.
    virtual void CopyProgress(std::int64_t /*bytesDone*/, std::int64_t /*bytesTotal*/) {}

    // What the job found before it copies and the user should know: the sector size it found
    // for the source (`sectorSize`) and why.
    virtual void ShowFinding(const std::string& /*text*/, std::int32_t /*sectorSize*/) {}

    // The copy is complete and a second pass reads the target back: to verify it (`verifying`)
    // or only to hash it. The gauge and the progress start again from the start offset.
    virtual void SecondPassStarted(bool /*verifying*/) {}

    // Told the copy's map at the top of every step of the copy, and once more when the copy
    // ends. Cheap: the window may keep the references and draw from them at its own pace; they
    // hold until the call with `ended` returns.
    virtual void ShowCopyMap(const CopyMapView& /*view*/) {}

    // The copy's source is a compressed or zipped image file, decoded as the copy runs:
    // `format` names the format ("zstd", "gzip", "xz", "bzip2", "zip").
    virtual void DecodingSource(const std::string& /*format*/) {}
};

}  // namespace varnel
