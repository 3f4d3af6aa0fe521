// Interop driver for the save-codec tests: runs the platform's own
// BinaryFormatter against the twin classes in Orchard.cs.
//   write: prints "<case> <Base64 of the whole MemoryStream buffer> <stream length>" per sample case
//   read:  reads "<case> <kind> <Base64>" lines from stdin, prints "<case> <dump>" (or "<case> ERROR ...")
// The sample cases and the dump format are mirrored by the C++ test.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

using ScoreMap = System.Collections.Generic.Dictionary<int, System.ValueTuple<System.DateTime, uint>>;

public static class NrbfInterop
{
    static DateTime Local(long ticks) { return new DateTime(ticks, DateTimeKind.Local); }

    static ScoreMap SampleScores(int n)
    {
        var map = new ScoreMap();
        for (int i = 0; i < n; i++)
            map.Add(i, ValueTuple.Create(Local(638764272000000000L + i * 36000000000L + i),
                                         i == 1 ? uint.MaxValue : (uint)(i * 7919 % 100000)));
        return map;
    }

    static List<KeyValuePair<string, object>> Cases()
    {
        var c = new List<KeyValuePair<string, object>>();
        Action<string, object> add = (name, obj) => c.Add(new KeyValuePair<string, object>(name, obj));

        add("setting_info_default", new SettingInfo());
        add("setting_info_degrees", new SettingInfo { fruitsRotation = Consts.FruitsRotationType.degrees });
        add("ads_info_default", new CommonDataMng.AdsInfo());
        add("ads_info", new CommonDataMng.AdsInfo {
            lastInterstitialTime = Local(638505760891234567L),
            lastBannerTime = DateTime.MinValue,
            lastAppOpendTime = Local(638712864000000000L),
        });
        add("change_fruits_num_info", new CommonDataMng.ChangeFruitsNumInfo { restPlayNum = 5 });
        add("unlock_info_default", new CommonDataMng.UnLockInfo());
        var unlock = new CommonDataMng.UnLockInfo {
            lastLoginDate = Local(638712863990000000L),
            continuousLoginCnt = 3,
            challengeCnt = 12,
            dinosaurUnlockDic = new Dictionary<Consts.FruitsType, bool>(),
        };
        foreach (var kv in new CommonDataMng.UnLockInfo().dinosaurUnlockDic)
            unlock.dinosaurUnlockDic.Add(kv.Key, kv.Value || kv.Key == Consts.FruitsType.Peach ||
                                                 kv.Key == Consts.FruitsType.Pear ||
                                                 kv.Key == Consts.FruitsType.Strawberry);
        add("unlock_info", unlock);
        // Edited in place as the game does: the dictionary's version and slots
        // then differ from a freshly built one.
        var edited = new CommonDataMng.UnLockInfo();
        edited.dinosaurUnlockDic[Consts.FruitsType.Pear] = true;
        edited.dinosaurUnlockDic.Remove(Consts.FruitsType.Grapes);
        edited.dinosaurUnlockDic.Add(Consts.FruitsType.Grapes, true);
        add("unlock_info_edited", edited);
        add("avatar_info", new CommonDataMng.AvatarInfo());
        add("arcade_mode_record", new CommonDataMng.ArcadeModeRecord { level = 7 });
        add("score_map_empty", new ScoreMap());
        add("score_map", SampleScores(3));
        add("score_map_100", SampleScores(100));
        var pruned = SampleScores(101);
        pruned.Remove(1);
        pruned.Add(101, ValueTuple.Create(Local(638764272000000000L), 42u));
        add("score_map_pruned", pruned);
        return c;
    }

    static string Time(DateTime t) { return t.Ticks + "/" + t.Kind; }

    static string Dump(object o)
    {
        var sb = new StringBuilder();
        if (o is SettingInfo) {
            sb.Append("fruitsRotation=" + ((SettingInfo)o).fruitsRotation);
        } else if (o is CommonDataMng.AdsInfo) {
            var a = (CommonDataMng.AdsInfo)o;
            sb.Append("lastInterstitialTime=" + Time(a.lastInterstitialTime) + " lastBannerTime=" +
                      Time(a.lastBannerTime) + " lastAppOpendTime=" + Time(a.lastAppOpendTime));
        } else if (o is CommonDataMng.ChangeFruitsNumInfo) {
            sb.Append("restPlayNum=" + ((CommonDataMng.ChangeFruitsNumInfo)o).restPlayNum);
        } else if (o is CommonDataMng.UnLockInfo) {
            var u = (CommonDataMng.UnLockInfo)o;
            sb.Append("lastLoginDate=" + Time(u.lastLoginDate) + " continuousLoginCnt=" + u.continuousLoginCnt +
                      " challengeCnt=" + u.challengeCnt + " dinosaurUnlockDic=");
            var parts = new List<string>();
            foreach (var kv in u.dinosaurUnlockDic) parts.Add(kv.Key + ":" + kv.Value);
            sb.Append(string.Join(",", parts));
        } else if (o is CommonDataMng.AvatarInfo) {
            sb.Append("-");
        } else if (o is CommonDataMng.ArcadeModeRecord) {
            sb.Append("level=" + ((CommonDataMng.ArcadeModeRecord)o).level);
        } else if (o is ScoreMap) {
            var parts = new List<string>();
            foreach (var kv in (ScoreMap)o) parts.Add(kv.Key + "=" + Time(kv.Value.Item1) + ":" + kv.Value.Item2);
            sb.Append(parts.Count == 0 ? "-" : string.Join(",", parts));
        } else {
            sb.Append("UNEXPECTED " + (o == null ? "null" : o.GetType().FullName));
        }
        return sb.ToString();
    }

    static Type KindType(string kind)
    {
        switch (kind) {
            case "SettingInfo": return typeof(SettingInfo);
            case "AdsInfo": return typeof(CommonDataMng.AdsInfo);
            case "ChangeFruitsNumInfo": return typeof(CommonDataMng.ChangeFruitsNumInfo);
            case "UnLockInfo": return typeof(CommonDataMng.UnLockInfo);
            case "AvatarInfo": return typeof(CommonDataMng.AvatarInfo);
            case "ArcadeModeRecord": return typeof(CommonDataMng.ArcadeModeRecord);
            case "ScoreMap": return typeof(ScoreMap);
        }
        return null;
    }

    public static int Main(string[] args)
    {
        if (args.Length == 1 && args[0] == "write") {
            foreach (var kv in Cases()) {
                var ms = new MemoryStream();
                new BinaryFormatter().Serialize(ms, kv.Value);
                Console.WriteLine(kv.Key + " " + Convert.ToBase64String(ms.GetBuffer()) + " " + ms.Length);
            }
            return 0;
        }
        if (args.Length == 1 && args[0] == "read") {
            string line;
            while ((line = Console.In.ReadLine()) != null) {
                var f = line.Split(' ');
                if (f.Length != 3) continue;
                try {
                    var bytes = Convert.FromBase64String(f[2]);
                    object o = new BinaryFormatter().Deserialize(new MemoryStream(bytes));
                    Type want = KindType(f[1]);
                    if (want == null || o == null || o.GetType() != want)
                        Console.WriteLine(f[0] + " ERROR wrong type " + (o == null ? "null" : o.GetType().FullName));
                    else
                        Console.WriteLine(f[0] + " " + Dump(o));
                } catch (Exception e) {
                    Console.WriteLine(f[0] + " ERROR " + e.GetType().Name + ": " + e.Message.Replace('\n', ' '));
                }
            }
            return 0;
        }
        Console.Error.WriteLine("usage: NrbfInterop.exe write|read");
        return 2;
    }
}
