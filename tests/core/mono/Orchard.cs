// C# twins of the game's saved records, compiled into an assembly named
// "Orchard" so that the class and library names match the ones our writer
// puts in the stream. Field names, types and order are part of the format.
using System;
using System.Collections.Generic;

public static class Consts
{
    public enum FruitsType
    {
        Cherry = 0, Strawberry = 1, Grapes = 2, Orange = 3, Persimmon = 4, Apple = 5,
        Pear = 6, Peach = 7, Pineapple = 8, Melon = 9, Watermelon = 10,
    }

    public enum FruitsRotationType { degrees = 0, LongPress = 1 }
}

[Serializable]
public class SettingInfo
{
    public Consts.FruitsRotationType fruitsRotation = Consts.FruitsRotationType.LongPress;
}

public class CommonDataMng
{
    [Serializable]
    public class AdsInfo
    {
        public DateTime lastInterstitialTime = DateTime.MinValue;
        public DateTime lastBannerTime = DateTime.MinValue;
        public DateTime lastAppOpendTime = DateTime.MinValue;
    }

    [Serializable]
    public class ChangeFruitsNumInfo
    {
        public int restPlayNum = 0;
    }

    [Serializable]
    public class UnLockInfo
    {
        public DateTime lastLoginDate = DateTime.MinValue;
        public int continuousLoginCnt = 0;
        public int challengeCnt = 0;
        public Dictionary<Consts.FruitsType, bool> dinosaurUnlockDic = new Dictionary<Consts.FruitsType, bool>
        {
            { Consts.FruitsType.Apple, true },
            { Consts.FruitsType.Cherry, true },
            { Consts.FruitsType.Grapes, false },
            { Consts.FruitsType.Melon, false },
            { Consts.FruitsType.Orange, false },
            { Consts.FruitsType.Peach, false },
            { Consts.FruitsType.Pear, false },
            { Consts.FruitsType.Persimmon, true },
            { Consts.FruitsType.Pineapple, true },
            { Consts.FruitsType.Strawberry, false },
            { Consts.FruitsType.Watermelon, false },
        };
    }

    [Serializable]
    public class AvatarInfo
    {
    }

    // Not serialisable in the game (nothing writes it); marked here so the
    // interop test can check both directions of our mapping.
    [Serializable]
    public class ArcadeModeRecord
    {
        public int level = 1;
    }
}
