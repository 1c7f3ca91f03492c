// Schema steps both stores take in the same words.
#pragma once

namespace pawvella::server {

// Feed pages, board rows and ranks, and library pages read from indexes in their own orders: each feed sort
// has one, ties broken by the id from high to low; board rows carry their player's choice to hide.
inline constexpr const char* kOrderedReadsMigration = R"sql(
DROP INDEX works_by_kind;
CREATE INDEX works_latest ON works(kind, published, created_at DESC, id DESC);
CREATE INDEX works_free ON works(kind, published, price_stars, created_at DESC, id DESC);
CREATE INDEX works_hot ON works(kind, published, (sales_count * 2 + likes_count) DESC, created_at DESC, id DESC);
CREATE INDEX works_featured ON works(kind, published, is_featured DESC, (sales_count * 2 + likes_count) DESC,
  created_at DESC, id DESC);
ALTER TABLE lb_entries ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0;
UPDATE lb_entries SET hidden = 1 WHERE account_id IN (SELECT account_id FROM lb_privacy WHERE opt_out = 1);
DROP INDEX lb_entries_by_rank;
CREATE INDEX lb_entries_ranked ON lb_entries(board_key, period_key, hidden, score DESC, tiebreak DESC, achieved_at,
  account_id);
CREATE INDEX lb_entries_by_account ON lb_entries(account_id);
CREATE INDEX library_ordered ON library(account_id, pinned DESC, acquired_at DESC, work_id DESC);
)sql";

}  // namespace pawvella::server
