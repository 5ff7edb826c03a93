// Texts that the recognition tests and the benchmark typeset and read back.
import type { PageText } from "./rendered-pages";

export const ENGLISH_PAGE: PageText = {
  name: "english",
  text: [
    "Quorvalex keeps every document on the user's own device. The Writer edits Markdown with a live",
    "preview, while the Converter turns a batch of files into new formats in one folder.",
    "",
    "Scanned pages are read by text recognition, so a printed letter from 2019 can become searchable",
    "text again. The invoice number 48213 was paid on 14 March, and the balance of 1,250.75 euros is",
    "due within thirty days.",
    "",
    "Please check names, numbers and the reading order after every import, because recognition is",
    "never perfect.",
  ].join("\n"),
};

export const CHINESE_PAGE: PageText = {
  name: "chinese",
  text: [
    "这个程序把每一份文档都保存在用户自己的电脑上。写作区可以编辑文本并实时预览，",
    "转换区能够把多个文件一次转换成新的格式。",
    "",
    "扫描的页面会通过文字识别读取出来，所以一封打印的旧信件也可以重新变成可以搜索的文字。",
    "请在每次导入之后检查姓名、数字和阅读顺序，因为识别结果并不总是完全正确。",
  ].join("\n"),
};
