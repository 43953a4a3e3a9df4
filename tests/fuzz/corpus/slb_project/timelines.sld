<GameFile>
  <Content>
    <Animation Duration="40" Speed="1.0" ActivedAnimationName="idle">
      <Timeline ActionTag="1" Property="Position"><PointFrame FrameIndex="0" X="1" Y="2" Tween="False"/></Timeline>
      <Timeline ActionTag="1" Property="Scale"><ScaleFrame FrameIndex="5" X="1.5" Y="0.5"/></Timeline>
      <Timeline ActionTag="1" Property="RotationSkew"><ScaleFrame X="10" Y="10"/></Timeline>
      <Timeline ActionTag="1" Property="AnchorPoint"><ScaleFrame X="0.5" Y="0.5"/></Timeline>
      <Timeline ActionTag="1" Property="CColor"><ColorFrame><Color A="255" R="300" G="20" B="30"/></ColorFrame></Timeline>
      <Timeline ActionTag="1" Property="FileData"><TextureFrame><TextureFile Type="PlistSubImage" Path="f.png" Plist="s.plist"/></TextureFrame></Timeline>
      <Timeline ActionTag="1" Property="FrameEvent"><EventFrame Value="hit"/></Timeline>
      <Timeline ActionTag="1" Property="Alpha"><IntFrame Value="128"/></Timeline>
      <Timeline ActionTag="1" Property="ZOrder"><IntFrame Value="-2"/></Timeline>
      <Timeline ActionTag="1" Property="VisibleForFrame"><BoolFrame Value="False"/></Timeline>
      <Timeline ActionTag="1" Property="ActionValue"><InnerActionFrame InnerActionType="SingleFrame" CurrentAniamtionName="run" SingleFrameIndex="3"/></Timeline>
    </Animation>
    <ObjectData Name="Node"/>
  </Content>
</GameFile>
