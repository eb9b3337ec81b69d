#pragma once
// Stored procedures of the embedded (SQLite) backend, written in C++ and registered by name
// with the T-SQL engine.  Each one runs inside the caller's transaction: a throw rolls back
// the whole provider call.
//
// Procedures of the applications, declarations and scoring windows:
//   SP_EXEC_STR @QRY                     runs the batch text QRY (unless the engine already has it)
//   PR_CHECK_APPLICATIONS_V3 @FID, @REC_ID   which kinds of application a family may file now
//   PR_FILL_BAD_FIDS                     cleans and applies the bad-FID staging list
//   PR_CALCULATE_NORMAL_V3               applies the staged scores (QUZO_SCORE) to the families
//   PR_RE_CALCULATE_NORMAL               re-applies staged scores, keeping the previous score
//   FILL_SOCIALS_PRN_ALT_ZEKO_201506     adds eligible families to the allowance register

namespace tsql { class ProcedureRegistry; }

namespace zvk::procedures {

/// Adds every procedure of this library to the registry.
void registerAll(tsql::ProcedureRegistry &registry);
/// Reports: PR_GET_REVENUE_BY_PID.
void registerReports(tsql::ProcedureRegistry &registry);
/// Corrections: PR_AUTORIZE_CORRECT_PERSON, PR_AUTORIZE_CHANGE_ADDRESS.
void registerCorrections(tsql::ProcedureRegistry &registry);
/// Bank information: fn_get_vali, PR_ZVK_ADD_GET_FID_BANK_TRANSFERED, SP_ADD_EDIT_BANK_AUTODAKAVEBA.
void registerBank(tsql::ProcedureRegistry &registry);
/// Field work: PR_AUTORIZE_MONITORINGIS_SHEDEGI, [PR_AUTORIZE_CERILOBUTI AQTI], AGENTS_INCOMING.
void registerFieldWork(tsql::ProcedureRegistry &registry);
/// FID utilities, accrual date, FIDs removal queue (ProceduresRemoval.cpp).
void registerRemoval(tsql::ProcedureRegistry &registry);
/// Family information: fn_get_accr_date_alt2 (ProceduresFamilyInfo.cpp).
void registerFamilyInfo(tsql::ProcedureRegistry &registry);

/// The score below which a family is entitled to the allowance (rating-score units).
constexpr int kAllowanceScoreLimit = 57001;

} // namespace zvk::procedures
