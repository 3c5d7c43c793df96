// The texts of the downloads' reports, and what a report may show of a URL.
#pragma once

#include <string>

namespace narv {

inline constexpr const char* kDownloadBusy = "前のインターネット接続が未終了です、以下のURLに接続できませんでした";
inline constexpr const char* kDownloadPathRefused =
    "[ダウンロード] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。";
inline constexpr const char* kDownloadOutsideGameFolder =
    "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";
inline constexpr const char* kDownloadNoFileName = "URLにファイル名が指定されていません";
inline constexpr const char* kDownloadTempFailed = "ネット接続エラー：一時ファイルが作成できませんでした";
inline constexpr const char* kDownloadCheckAccess = "アクセス制限などの設定をご確認ください";
inline constexpr const char* kDownloadFailed = "ファイル %s のダウンロードに失敗しました";
inline constexpr const char* kDownloadInterrupted = "ファイル %s のダウンロードが途中中断されてしまいました";
// Shown as it stands, in every language.
inline constexpr const char* kDownloadWriteFailed =
    "[ダウンロード] ファイルがダウンロードできませんでした。以下のファイルが読み取り専用になっていないかご確認下さい。";

// The URL with the user name and password of its authority replaced by
// "***": reports are shown and kept in the error log.
std::string UrlForReport(const std::string& url);

}  // namespace narv
