/*
 * Carries out one REST transfer as a blocking browser fetch and hands the outcome back in the
 * caller's terms.
 */
#include "platform/backends/rest/RestTransfer.h"
#include "platform/backends/web/FetchTransfer.h"
#include "platform/core/BoundedJson.h"

namespace horror {

RestTransferResult performRestTransfer(const RestTransfer& t) {
  FetchRequest r;
  r.method = t.method;
  r.url = t.url;
  r.body = t.body;
  if (t.body) r.headers = {"Content-Type", t.contentType};
  // Appended to the list the line above assigns, so the order matters; without a body no secret is
  // sent.
  if (t.body && !t.writerSecret.empty()) r.headers.insert(r.headers.end(), {"X-Horror-Team-Secret", t.writerSecret});
  r.timeoutMs = static_cast<unsigned long>(t.totalTimeout.count());
  r.maxBodyBytes = t.maxAnswerBytes;
  FetchAnswer a = fetchBlocking(r);
  RestTransferResult out;
  out.answered = a.answered;
  out.status = a.status;
  out.body = std::move(a.body);
  if (!a.answered) out.error = "no answer from the database: " + a.error;
  // The browser hands the answer over whole; it is held to the same nesting limit.
  JsonDepthScanner depth;
  // A too deep answer keeps its status and counts as answered; only its body is dropped.
  if (a.answered && !depth.feed(out.body)) {
    out.tooDeep = true;
    out.body.clear();
  }
  return out;
}

}  // namespace horror
