// What one automatic review of a made PDF finds.

export type PdfReviewIssueKind = "page-edge" | "margin" | "heading" | "graphic-edge";

export interface PdfReviewIssue {
  page: number;
  kind: PdfReviewIssueKind;
  message: string;
}

export const ISSUE_MESSAGES: Record<PdfReviewIssueKind, string> = {
  "page-edge": "Text may extend beyond the page. Review clipping before saving.",
  margin: "Text enters the side margin. Review wide tables, links and code.",
  heading: "A heading may be separated from its text. Review this page and the next.",
  "graphic-edge": "An image or drawing may extend beyond the page. Review figures and equations for clipping.",
};

export interface SourceFragment {
  line: number;
  kind: "text" | "heading" | "table" | "code";
  text: string;
}

export interface ContentComparison {
  status: "complete" | "partial" | "not-comparable";
  examined: number;
  found: number;
  notLocated: number;
  skipped: number;
  differences: SourceFragment[];
  flow: {
    complete: boolean;
    repeatedGroups: number;
    possibleMissingOccurrences: number;
    uniqueFragments: number;
    possibleOrderChanges: number;
  };
}

export interface PdfReview {
  checkedPages: number;
  totalPages: number;
  issues: PdfReviewIssue[];
  limited: boolean;
  headingChecks: boolean;
  graphicsCheckedPages: number;
  graphicsLimited: boolean;
  linkReviewLimited: boolean;
  content: ContentComparison;
  expectedExternalLinks: number;
  externalLinks: number;
  pagesWithExternalLinks: number;
}

export interface PdfReviewReport {
  version: 1;
  createdAt: string;
  scope: string;
  review: PdfReview;
}

export const issue = (page: number, kind: PdfReviewIssueKind): PdfReviewIssue => ({ page, kind, message: ISSUE_MESSAGES[kind] });

/** Text as compared: NFKC, without white space, zero width spaces and soft hyphens. */
export const normalForm = (text: string) => text.normalize("NFKC").replace(/[\s\u200b\u00ad]/gu, "");
/** Heading keys: without white space and zero width spaces, not normalised. */
export const headingKey = (text: string) => text.replace(/[\s\u200b]/gu, "");
