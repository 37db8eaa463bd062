#include "journal/roster_list.h"

#include <gtest/gtest.h>

#include <map>

namespace sumforge {
namespace {

using Files = std::map<std::string, std::string>;

// A school's School Data Sync export: two classes, a teacher and three pupils in 4B, one pupil in
// 5C. Names as a management system may keep them: a decomposed é among them.
Files sds_files() {
  return {
      {"classes.csv", "sourcedId,orgSourcedId,title\nc-4b,s1,4B Maths\nc-5c,s1,5C Maths\n"},
      {"users.csv",
       "sourcedId,username,givenName,familyName,password\n"
       "t1,mr.roe,Ron,Roe,\n"
       "u1,ada,Ada,Lovelace,\n"
       "u2,rene,Rene\xCC\x81,Descartes,\n"
       "u3,alan,Alan,Turing,\n"
       "u4,kurt,Kurt,Godel,\n"},
      {"enrollments.csv",
       "classSourcedId,userSourcedId,role\n"
       "c-4b,t1,teacher\n"
       "c-4b,u3,student\n"
       "c-4b,u1,Student\n"
       "c-5c,u4,student\n"
       "c-4b,u2,student\n"
       "c-4b,u1,student\n"},
  };
}

// The same pupils as a OneRoster 1.1 bulk export, with a delta's row to delete.
Files oneroster_files() {
  return {
      {"manifest.csv", "propertyName,value\nmanifest.version,1.0\noneroster.version,1.1\nfile.users,bulk\n"},
      {"classes.csv",
       "sourcedId,status,dateLastModified,title,grades,courseSourcedId,classCode,classType,location,schoolSourcedId,"
       "termSourcedIds,subjects,subjectCodes,periods\n"
       "c-4b,,,4B Maths,04,k1,4B,scheduled,,s1,t1,,,\n"},
      {"users.csv",
       "sourcedId,status,dateLastModified,enabledUser,orgSourcedIds,role,username,userIds,givenName,familyName,"
       "middleName,identifier,email,sms,phone,agentSourcedIds,grades,password\n"
       "u1,,,true,s1,student,ada,,Ada,Lovelace,,,,,,,04,\n"
       "u2,,,true,s1,student,alan,,Alan,Turing,,,,,,,04,\n"
       "t1,,,true,s1,teacher,roe,,Ron,Roe,,,,,,,,\n"},
      {"enrollments.csv",
       "sourcedId,status,dateLastModified,classSourcedId,schoolSourcedId,userSourcedId,role,primary,beginDate,endDate\n"
       "e1,,,c-4b,s1,u1,student,false,,\n"
       "e2,tobedeleted,,c-4b,s1,u2,student,false,,\n"
       "e3,,,c-4b,s1,t1,teacher,true,,\n"},
  };
}

std::vector<Pupil> read(RosterFormat format, const Files& files, std::string_view class_id) {
  return read_roster_class(
      format,
      [&files](std::string_view name) -> std::optional<std::string> {
        const auto found = files.find(std::string(name));
        return found == files.end() ? std::nullopt : std::optional(found->second);
      },
      class_id);
}

std::vector<std::string> names(const std::vector<Pupil>& pupils) {
  std::vector<std::string> kept;
  for (const Pupil& pupil : pupils) {
    EXPECT_EQ(pupil.tier, kRosterTier);
    EXPECT_FALSE(pupil.large_print);
    kept.push_back(pupil.name);
  }
  return kept;
}

TEST(RosterClass, SchoolDataSyncGivesTheClassesPupilsInTheOrderOfTheirEnrollments) {
  EXPECT_EQ(names(read(RosterFormat::school_data_sync, sds_files(), "c-4b")),
            (std::vector<std::string>{"Alan Turing", "Ada Lovelace", "Ren\xC3\xA9 Descartes"}));
  EXPECT_EQ(names(read(RosterFormat::school_data_sync, sds_files(), "c-5c")), (std::vector<std::string>{"Kurt Godel"}));
}

TEST(RosterClass, OneRosterPassesOverTeachersAndRowsToDelete) {
  EXPECT_EQ(names(read(RosterFormat::oneroster, oneroster_files(), "c-4b")), (std::vector<std::string>{"Ada Lovelace"}));
}

TEST(RosterClass, ByteOrderMarksAndColumnsInAnyCaseAreRead) {
  Files files = sds_files();
  files["users.csv"] = "\xEF\xBB\xBFSOURCEDID,GivenName,FAMILYNAME\nu1,Ada,Lovelace\nu2,Alan,\nu3,,Turing\n";
  files["enrollments.csv"] = "classsourcedid,usersourcedid,ROLE\nc-4b,u1,student\nc-4b,u2,student\nc-4b,u3,student\n";
  EXPECT_EQ(names(read(RosterFormat::school_data_sync, files, "c-4b")),
            (std::vector<std::string>{"Ada Lovelace", "Alan", "Turing"}));
}

// The classes to choose from, as classes.csv lists them: the title where there is one, a row to
// delete left out.
TEST(RosterClass, TheClassesOfARosterAreListedToChooseFrom) {
  const auto files_of = [](const Files& files) {
    return [files](std::string_view name) -> std::optional<std::string> {
      const auto found = files.find(std::string(name));
      return found == files.end() ? std::nullopt : std::optional(found->second);
    };
  };
  const auto listed = [](const std::vector<RosterClass>& classes) {
    std::vector<std::string> each;
    for (const RosterClass& listed : classes) each.push_back(listed.id + ": " + listed.title);
    return each;
  };
  EXPECT_EQ(listed(roster_classes(RosterFormat::school_data_sync, files_of(sds_files()))),
            (std::vector<std::string>{"c-4b: 4B Maths", "c-5c: 5C Maths"}));
  Files files = oneroster_files();
  files["classes.csv"] = "sourcedId,status\nc-4b,\nc-old,tobedeleted\nc-5c,active\n";
  EXPECT_EQ(listed(roster_classes(RosterFormat::oneroster, files_of(files))),
            (std::vector<std::string>{"c-4b: ", "c-5c: "}));
  files.erase("manifest.csv");
  EXPECT_THROW(roster_classes(RosterFormat::oneroster, files_of(files)), RosterError);
}

struct Fault {
  const char* what;
  RosterFormat format;
  const char* file;      // the file changed, "" for none
  const char* contents;  // its new bytes; nullptr removes it
  const char* report;
};

TEST(RosterClass, EveryFaultNamesItsFileLineAndColumn) {
  constexpr auto sds = RosterFormat::school_data_sync;
  constexpr auto oneroster = RosterFormat::oneroster;
  const Fault faults[] = {
      {"a file missing", sds, "users.csv", nullptr, "users.csv: line 1, column 1: the roster has no users.csv"},
      {"a column missing", sds, "enrollments.csv", "classSourcedId,userSourcedId\nc-4b,u1\n",
       "enrollments.csv: line 1, column 1: the column role is missing: the header names it"},
      {"a column twice", sds, "classes.csv", "sourcedId,title,SourcedId\nc-4b,4B,x\n",
       "classes.csv: line 1, column 17: the column sourcedId is named twice"},
      {"a field short", sds, "enrollments.csv", "classSourcedId,userSourcedId,role\nc-4b,u1,student\nc-4b,u2\n",
       "enrollments.csv: line 3, column 8: 2 fields where the header has 3"},
      {"an unclosed quote", sds, "users.csv", "sourcedId,givenName,familyName\nu1,\"Ada,Lovelace\n",
       "users.csv: line 2, column 4: this field's quote is not closed on its line (each pupil is one line)"},
      {"not UTF-8", sds, "users.csv", "sourcedId,givenName,familyName\nu1,Ren\xE9,Descartes\n",
       "users.csv: line 2, column 7: not UTF-8 (the byte 0xE9): save the file as UTF-8"},
      {"no such class", sds, "", "", "classes.csv: line 1, column 1: no class has the sourcedId c-9z"},
      {"a user not in users.csv", sds, "enrollments.csv", "classSourcedId,userSourcedId,role\nc-4b,u1,student\nc-4b,u9,student\n",
       "enrollments.csv: line 3, column 6: no user in users.csv has the sourcedId u9"},
      {"no pupils", sds, "enrollments.csv", "classSourcedId,userSourcedId,role\nc-4b,t1,teacher\n",
       "enrollments.csv: line 1, column 1: no pupils (the role student) are enrolled in the class c-4b"},
      {"a pupil with no name", sds, "users.csv", "sourcedId,givenName,familyName\nu1,Ada,Lovelace\nu2,,\nu3,A,T\nu4,K,G\n",
       "users.csv: line 3, column 4: a pupil's givenName or familyName is needed"},
      {"two pupils of one name", sds, "users.csv",
       "sourcedId,givenName,familyName\nu1,Ada,Lovelace\nu2,ADA,lovelace\nu3,A,T\n",
       "users.csv: line 3, column 4: \"ADA lovelace\" is on line 2 already: two pupils of a class need names apart (a "
       "class list's CSV can give them)"},
      {"a bidirectional control", sds, "users.csv",
       "sourcedId,givenName,familyName\nu1,Ada,Love\xE2\x80\xAElace\nu2,A,T\nu3,R,D\n",
       "users.csv: line 2, column 12: a control of bidirectional text (U+202E) in a name"},
      {"a user twice", sds, "users.csv", "sourcedId,givenName,familyName\nu1,Ada,Lovelace\nu1,Ada,L\n",
       "users.csv: line 3, column 1: the sourcedId u1 is there twice"},
      {"no manifest", oneroster, "manifest.csv", nullptr, "manifest.csv: line 1, column 1: the roster has no manifest.csv"},
      {"another version", oneroster, "manifest.csv", "propertyName,value\noneroster.version,1.2\n",
       "manifest.csv: line 2, column 19: OneRoster 1.2: this reads OneRoster 1.1"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    Files files = fault.format == sds ? sds_files() : oneroster_files();
    if (fault.contents == nullptr) {
      files.erase(fault.file);
    } else if (*fault.file != '\0') {
      files[fault.file] = fault.contents;
    }
    const std::string class_id = std::string(fault.what) == "no such class" ? "c-9z" : "c-4b";
    try {
      read(fault.format, files, class_id);
      ADD_FAILURE() << "read";
    } catch (const RosterError& error) {
      EXPECT_EQ(std::string(error.what()), fault.report);
    }
  }
}

TEST(RosterZip, ANonZipIsRefusedByItsName) {
  try {
    roster_zip_files("sourcedId,givenName\n", "roster.zip");
    ADD_FAILURE() << "read";
  } catch (const RosterError& error) {
    EXPECT_EQ(error.file(), "roster.zip");
  }
}

}  // namespace
}  // namespace sumforge
